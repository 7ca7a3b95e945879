// The exported C functions: thin forwards to the header reader and the cell reader templates.
// The exported readers take no array length; the caller sizes grd (GridWidth x rows read).
#include "sdts/ImportSDTSExports.h"

#include <cstddef>
#include <cstdint>

#include "sdts/ReadLeaderFromSDTS.h"
#include "sdts/T_ReadFromSDTS.h"

extern "C" {

int ReadLeaderFromSDTS(const wchar_t* pszSDTSFilePath, wchar_t* szPathAndBase, int32_t& GridWidth,
                       int32_t& GridHeight, double& dXmin, double& dXmax, double& dYmin,
                       double& dYmax, double& dCellSizeX, double& dCellSizeY, char* CoordSysStr,
                       double& dMinZVal, double& dMaxZVal, double* arrVoidVal, char* pszZUnitName,
                       int& nZone, char* Format, char* Msg) {
    // The sdts:: qualifier selects the namespace function of the same name; unqualified, the call
    // would resolve to this exported function and recurse without end. With no catch here, an
    // sio_Exception passes straight on to the caller.
    return sdts::ReadLeaderFromSDTS(pszSDTSFilePath, szPathAndBase, GridWidth, GridHeight, dXmin,
                                    dXmax, dYmin, dYmax, dCellSizeX, dCellSizeY, CoordSysStr,
                                    dMinZVal, dMaxZVal, arrVoidVal, pszZUnitName, nZone, Format,
                                    Msg);
}

void ReadFloatDataFromSDTS(const wchar_t* szPathAndBase, const float* arrVoidVal, float* grd,
                           float NoValue) {
    // Cells convert by Convert<float> of CellValues.h: an integer needing more than 24 significant
    // bits is rounded, so 16777217 is stored as 16777216.
    T_ReadDataFromSDTS<float>(szPathAndBase, arrVoidVal, grd, NoValue);
}

void ReadDoubleDataFromSDTS(const wchar_t* szPathAndBase, const double* arrVoidVal, double* grd,
                            double NoValue) {
    // Convert<double> keeps 32-bit integers and 64-bit floating-point cells exactly, with no
    // rounding or wrapping.
    T_ReadDataFromSDTS<double>(szPathAndBase, arrVoidVal, grd, NoValue);
}

void ReadByteDataFromSDTS(const wchar_t* szPathAndBase, const unsigned char* arrVoidVal,
                          unsigned char* grd, unsigned char NoValue) {
    // Only the low 8 bits of a cell are kept, so 300 is stored as 44 and -1 as 255. Voids are
    // matched after that conversion, so arrVoidVal must hold the converted value: 1 for a cell of
    // -32767.
    T_ReadDataFromSDTS<unsigned char>(szPathAndBase, arrVoidVal, grd, NoValue);
}

void ReadIntDataFromSDTS(const wchar_t* szPathAndBase, const int* arrVoidVal, int* grd,
                         int NoValue) {
    // Floating-point cells are truncated toward zero, so -2.7 gives -2; an unsigned 32-bit cell of
    // 4294967295 wraps to -1.
    T_ReadDataFromSDTS<int>(szPathAndBase, arrVoidVal, grd, NoValue);
}

void ReadShortIntDataFromSDTS(const wchar_t* szPathAndBase, const short* arrVoidVal, short* grd,
                              short NoValue) {
    // The low 16 bits are read as signed, so 40000 is stored as -25536 (40000 - 65536).
    T_ReadDataFromSDTS<short>(szPathAndBase, arrVoidVal, grd, NoValue);
}

void ReadRowFromSDTS_float(const wchar_t* szPathAndBase, const float* arrVoidVal, float* grd,
                           float NoValue, int32_t RowBeg, int32_t RowEnd) {
    // Both ends count: RowBeg 5 and RowEnd 9 deliver five rows, row 5 starting at grd[0], so grd
    // needs 5 x GridWidth elements.
    T_ReadRowFromSDTS<float>(szPathAndBase, arrVoidVal, grd, NoValue, RowBeg, RowEnd);
}

void ReadRowFromSDTS_double(const wchar_t* szPathAndBase, const double* arrVoidVal, double* grd,
                            double NoValue, int32_t RowBeg, int32_t RowEnd) {
    T_ReadRowFromSDTS<double>(szPathAndBase, arrVoidVal, grd, NoValue, RowBeg, RowEnd);
}

void ReadRowFromSDTS_byte(const wchar_t* szPathAndBase, const unsigned char* arrVoidVal,
                          unsigned char* grd, unsigned char NoValue, int32_t RowBeg,
                          int32_t RowEnd) {
    T_ReadRowFromSDTS<unsigned char>(szPathAndBase, arrVoidVal, grd, NoValue, RowBeg, RowEnd);
}

void ReadRowFromSDTS_int(const wchar_t* szPathAndBase, const int* arrVoidVal, int* grd, int NoValue,
                         int32_t RowBeg, int32_t RowEnd) {
    T_ReadRowFromSDTS<int>(szPathAndBase, arrVoidVal, grd, NoValue, RowBeg, RowEnd);
}

void ReadRowFromSDTS_short_int(const wchar_t* szPathAndBase, const short* arrVoidVal, short* grd,
                               short NoValue, int32_t RowBeg, int32_t RowEnd) {
    T_ReadRowFromSDTS<short>(szPathAndBase, arrVoidVal, grd, NoValue, RowBeg, RowEnd);
}

}  // extern "C"
