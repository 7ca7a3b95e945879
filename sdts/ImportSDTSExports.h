// The C functions exported by the ImportSDTS module under their unmangled names: the raster
// header reader and the ten cell readers. Their ABI is fixed: paths are wide strings, texts
// narrow caller buffers, scalar outputs references, rows 0-based and inclusive.
//
// Caller buffer capacities: szPathAndBase 512 wide characters, CoordSysStr and pszZUnitName
// 512 bytes, Format 20 bytes, Msg 80 bytes, arrVoidVal two elements.
#pragma once

#include <cstdint>

// IMPORTSDTS_API marks what the module exports: its own units are compiled with
// IMPORTSDTS_BUILDING (everything else of the module is hidden), its callers without, which on
// Windows makes the declarations imports.
#if defined(_WIN32)
#if defined(IMPORTSDTS_BUILDING)
#define IMPORTSDTS_API __declspec(dllexport)
#else
#define IMPORTSDTS_API __declspec(dllimport)
#endif
#else
#define IMPORTSDTS_API __attribute__((visibility("default")))
#endif

extern "C" {

// Reads the raster header of the transfer holding the module file pszSDTSFilePath.
// Returns 0 (all read), 1 (the DDOM module not fully interpreted) or 2 (a required value
// unreadable; Msg says which module). Throws sio_Exception for a missing module, field or
// subfield.
IMPORTSDTS_API int ReadLeaderFromSDTS(const wchar_t* pszSDTSFilePath, wchar_t* szPathAndBase,
                                      int32_t& GridWidth, int32_t& GridHeight, double& dXmin,
                                      double& dXmax, double& dYmin, double& dYmax,
                                      double& dCellSizeX, double& dCellSizeY, char* CoordSysStr,
                                      double& dMinZVal, double& dMaxZVal, double* arrVoidVal,
                                      char* pszZUnitName, int& nZone, char* Format, char* Msg);

// Whole-grid readers: every record of the cell module into grd, row after row.
IMPORTSDTS_API void ReadFloatDataFromSDTS(const wchar_t* szPathAndBase, const float* arrVoidVal,
                                          float* grd, float NoValue);
IMPORTSDTS_API void ReadDoubleDataFromSDTS(const wchar_t* szPathAndBase, const double* arrVoidVal,
                                           double* grd, double NoValue);
IMPORTSDTS_API void ReadByteDataFromSDTS(const wchar_t* szPathAndBase,
                                         const unsigned char* arrVoidVal, unsigned char* grd,
                                         unsigned char NoValue);
IMPORTSDTS_API void ReadIntDataFromSDTS(const wchar_t* szPathAndBase, const int* arrVoidVal,
                                        int* grd, int NoValue);
IMPORTSDTS_API void ReadShortIntDataFromSDTS(const wchar_t* szPathAndBase, const short* arrVoidVal,
                                             short* grd, short NoValue);

// Block readers: rows RowBeg..RowEnd (inclusive, 0-based) into grd from its first element.
IMPORTSDTS_API void ReadRowFromSDTS_float(const wchar_t* szPathAndBase, const float* arrVoidVal,
                                          float* grd, float NoValue, int32_t RowBeg,
                                          int32_t RowEnd);
IMPORTSDTS_API void ReadRowFromSDTS_double(const wchar_t* szPathAndBase, const double* arrVoidVal,
                                           double* grd, double NoValue, int32_t RowBeg,
                                           int32_t RowEnd);
IMPORTSDTS_API void ReadRowFromSDTS_byte(const wchar_t* szPathAndBase,
                                         const unsigned char* arrVoidVal, unsigned char* grd,
                                         unsigned char NoValue, int32_t RowBeg, int32_t RowEnd);
IMPORTSDTS_API void ReadRowFromSDTS_int(const wchar_t* szPathAndBase, const int* arrVoidVal,
                                        int* grd, int NoValue, int32_t RowBeg, int32_t RowEnd);
IMPORTSDTS_API void ReadRowFromSDTS_short_int(const wchar_t* szPathAndBase, const short* arrVoidVal,
                                              short* grd, short NoValue, int32_t RowBeg,
                                              int32_t RowEnd);

}  // extern "C"
