/**
 * \file ImportSDTSExports.h
 * \brief The C functions libImportSDTS exports under their unmangled names: the raster header
 * reader and the ten cell readers of a USGS SDTS raster transfer.
 *
 * A transfer is a directory of ISO 8211 module files sharing a prefix: `8821CEL0.DDF` (the
 * cells), `8821LDEF.DDF` (the grid size), and so on. A caller reads the header first, from any
 * one module file, then the cells through the path-and-base the header reader hands back
 * (directory and prefix, `/data/8821/8821`), with the void values it gave:
 *
 * \code
 *   int result = ReadLeaderFromSDTS(L"/data/8821/8821CEL0.DDF", pathAndBase, width, height,
 *                                   ..., voids, unit, zone, format, msg);
 *   if (result != 2) ReadRowFromSDTS_float(pathAndBase, floatVoids, rows, -99999.0f, 0, 127);
 * \endcode
 *
 * A whole program: docs/examples/read_transfer.cpp, installed by the package libimportsdts-dev
 * as /usr/share/doc/libimportsdts-dev/examples/read_transfer.cpp.
 *
 * Errors. The functions have C linkage but report failures as C++ exceptions of type
 * sio_Exception (sio_Exception.h, installed beside this header): call them from C++, inside a
 * try block. Its member `type` is one of the codes below and `message` (also `what()`) the
 * text named with each function; a message names no file. The functions catch sio_Exception
 * only to rethrow it unchanged, and throw std::bad_alloc when memory runs out.
 *
 * | `type`                | value | means                                                   |
 * |-----------------------|-------|---------------------------------------------------------|
 * | `not_found`           | 0     | a module lacks a field or subfield the function needs   |
 * | `cannot_open`         | 1     | a module file is missing, not a regular file, unreadable |
 * | `read_error`          | 2     | a value or record is unreadable, a row is not there     |
 * | `unknown_format`      | 4     | the cell format is none the readers know                |
 *
 * What a failed call had written before it threw stays written; nothing else is left behind
 * (every file a call opens is closed when it returns or throws).
 *
 * Paths are wide strings, handed to the file system as UTF-8 (a lone surrogate U+DC80..U+DCFF
 * stands for the byte 0x80..0xFF that is not part of valid UTF-8, so any byte string can be
 * named). A module file whose name differs from the expected one only in the case of its ASCII
 * letters (`8821cel0.ddf`) is found too.
 *
 * Buffers are the caller's, of fixed capacity: szPathAndBase 512 wide characters, CoordSysStr
 * and pszZUnitName 512 bytes, Format 20 bytes, Msg 80 bytes, arrVoidVal two elements. Texts
 * written into them are NUL-terminated and cut to fit. Rows are 0-based; ranges of rows
 * include both ends.
 *
 * Threads: the functions keep no state between calls and may run on several threads at once.
 *
 * \since 1.0.0 (all the functions of this header)
 */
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

/**
 * \brief Reads the raster header of the transfer holding the module file pszSDTSFilePath:
 * grid size, extent, cell size, coordinate system, elevation range, unit and void values, cell
 * format, and the path-and-base the cell readers take.
 *
 * The modules read are LDEF, SPDM, IREF, XREF, DDOM and DDSH, in that order; each output below
 * says which. Every pointer must be valid and every buffer of the capacity named.
 *
 * @param[in] pszSDTSFilePath Any module file of the transfer (`/data/8821/8821XREF.DDF`): its
 *   directory and its base name without the last four characters (the module's name) name
 *   the others.
 * @param[out] szPathAndBase 512 wide characters: that directory and prefix
 *   (`/data/8821/8821`), for the cell readers; empty when it cannot be formed (result 2).
 * @param[out] GridWidth, GridHeight Columns and rows: LDEF NCOL and NROW, at least 1 each.
 * @param[out] dXmin, dXmax, dYmin, dYmax The extent in the ground units of the system
 *   (metres): the extremes of the spatial domain's points (SPDM X and Y) shrunk to the nearest
 *   multiples of the cell size inside it, which the import takes as the centres of the corner
 *   cells.
 * @param[out] dCellSizeX, dCellSizeY The cell size: IREF XHRS and YHRS, finite and positive.
 * @param[out] CoordSysStr 512 bytes: the MapInfo CoordSys clause of the northern UTM zone on
 *   the XREF HDAT datum, e.g. `CoordSys Earth Projection 8,62,"m",-105, 0, 0.9996, 500000, 0`
 *   (datum 62 NAD 27 for NAS, 74 NAD 83 for NAX, 101 to 103 WGS 60, 66, 72 for WGA, WGB, WGC,
 *   104 WGS 84 for any other).
 * @param[out] dMinZVal, dMaxZVal The elevation range: DDOM's MIN and MAX values, in the unit
 *   pszZUnitName names; not written when DDOM has no such record.
 * @param[out] arrVoidVal Two doubles: the void (no-data) values, those of DDOM's VALUE records
 *   in file order. A slot no VALUE record fills is not written (preset it, e.g. to NaN); VALUE
 *   records beyond the second are read but not stored.
 * @param[out] pszZUnitName 512 bytes: DDOM ADMU of the last MIN or MAX record (`METERS`,
 *   `FEET`); empty when there is none.
 * @param[out] nZone The UTM zone: XREF ZONE read as a decimal integer (leading blanks and a
 *   sign taken, up to the first other character).
 * @param[out] Format 20 bytes, always written: DDSH FMT when it is BUI8, BI16, BI32, BFP32 or
 *   BFP64; else "Unknown format" (the cell readers read BI8, BI24, BUI16, BUI24 and BUI32 too).
 * @param[out] Msg 80 bytes: with result 1 or 2, what set it; not written with result 0.
 *
 * @return 0 when everything was read. 1 when the elevation domain was not fully interpreted
 *   (Msg "Can't read file *DDOM.DDF": a DDOM value of the wrong type, or "Unknown DDOM field
 *   description": a record that is neither MIN, MAX nor VALUE); the outputs concerned are not
 *   defined. 2 when the transfer cannot be imported, Msg saying why: "Can't read file
 *   *LDEF.DDF" (*SPDM, *IREF, *XREF, *DDSH): a value of that module of the wrong type, a grid
 *   size or a cell size not positive; "The reference system NAME is not UTM" (XREF RSNM names
 *   another; a transfer that names none is read as UTM); "The file name is too short for an
 *   SDTS module" (a base name of fewer than four characters; nothing is read); "The path of
 *   the SDTS transfer is too long" (the path-and-base does not fit szPathAndBase; nothing is
 *   read). The outputs concerned are not defined. A result 2 takes Msg from any earlier
 *   problem; a result 1 never replaces a message already there.
 *
 * @throws sio_Exception cannot_open "Couldn't open file " when one of the six modules cannot
 *   be opened (missing, not a regular file, unreadable).
 * @throws sio_Exception not_found when a module lacks what is read from it: "Field NAME is
 *   not found in the file " (also for a module that holds no data record), "Field NAME does
 *   not contain a subfield LABEL", "No subfields DDOM are found in the file " (a DDOM module
 *   without DDOM fields), "Subfield LABEL not found" (a DDOM field without RAVA, DVAL, or
 *   ADMU in a MIN or MAX record).
 */
IMPORTSDTS_API int ReadLeaderFromSDTS(const wchar_t* pszSDTSFilePath, wchar_t* szPathAndBase,
                                      int32_t& GridWidth, int32_t& GridHeight, double& dXmin,
                                      double& dXmax, double& dYmin, double& dYmax,
                                      double& dCellSizeX, double& dCellSizeY, char* CoordSysStr,
                                      double& dMinZVal, double& dMaxZVal, double* arrVoidVal,
                                      char* pszZUnitName, int& nZone, char* Format, char* Msg);

/*
 * The cell readers copy cells of the transfer's cell module (path-and-base + `CEL0.DDF`) into
 * the caller's array grd, converted to its element type, with the transfer's void values
 * replaced by the caller's NoValue: the ReadXxxDataFromSDTS functions every record of the
 * module, the ReadRowFromSDTS_xxx functions the rows RowBeg to RowEnd. The cell format is read
 * from DDSH `FMT` on every call.
 *
 * | Element type  | Whole module              | Block of rows             |
 * |---------------|---------------------------|---------------------------|
 * | float         | ReadFloatDataFromSDTS     | ReadRowFromSDTS_float     |
 * | double        | ReadDoubleDataFromSDTS    | ReadRowFromSDTS_double    |
 * | unsigned char | ReadByteDataFromSDTS      | ReadRowFromSDTS_byte      |
 * | int           | ReadIntDataFromSDTS       | ReadRowFromSDTS_int       |
 * | short         | ReadShortIntDataFromSDTS  | ReadRowFromSDTS_short_int |
 *
 * Conversion: integers by value where the type holds them; unsigned char and short keep the
 * low 8 or 16 bits of the two's-complement value (70000 gives 112 and 4464), int the low 32
 * bits of a BUI32 value. Floating-point cells convert to the integer types truncated toward
 * zero (12.7 gives 12, -12.7 gives -12), first saturated to the 32-bit range (NaN gives 0);
 * to float they round to nearest, beyond its range to the infinity of their sign.
 */

/**
 * \brief Reads every record of the cell module into grd as float, the void cells as NoValue.
 *
 * @param[in] szPathAndBase The path-and-base ReadLeaderFromSDTS gave.
 * @param[in] arrVoidVal Two values of the element type: the header's void values converted to
 *   it. A cell equal to either becomes NoValue.
 * @param[out] grd The cells in record (row) order and within a record in column order, with no
 *   gap between rows, from grd[0]. The reader takes no length: grd must hold every cell of the
 *   module, GridWidth x GridHeight when its records are the header's rows.
 * @param[in] NoValue The value written in place of a void cell (the import writes -99999).
 *
 * @return Nothing: a call that returns has written every cell of the module.
 *
 * @throws sio_Exception unknown_format "Unknown elevation format " when FMT names none of BI8,
 *   BI16, BI24, BI32, BUI8, BUI16, BUI24, BUI32, BFP32 or BFP64 (before the cell module is
 *   opened).
 * @throws sio_Exception cannot_open "Couldn't open file " when the DDSH module cannot be
 *   opened (or szPathAndBase is NULL); "Can't open file " when the cell module cannot be.
 * @throws sio_Exception not_found "Field Data Dictionary/Schema is not found in the file " or
 *   "Field Data Dictionary/Schema does not contain a subfield FMT" when DDSH lacks the format.
 * @throws sio_Exception read_error "Error during reading data" when FMT is not text, a record
 *   of the cell module does not decode or a cell value does not convert. The cells written
 *   before stay in grd.
 */
IMPORTSDTS_API void ReadFloatDataFromSDTS(const wchar_t* szPathAndBase, const float* arrVoidVal,
                                          float* grd, float NoValue);
/**
 * \brief Reads every record of the cell module into grd as double, the void cells as NoValue.
 * \copydetails ReadFloatDataFromSDTS
 */
IMPORTSDTS_API void ReadDoubleDataFromSDTS(const wchar_t* szPathAndBase, const double* arrVoidVal,
                                           double* grd, double NoValue);
/**
 * \brief Reads every record of the cell module into grd as unsigned char, the void cells as
 * NoValue.
 * \copydetails ReadFloatDataFromSDTS
 */
IMPORTSDTS_API void ReadByteDataFromSDTS(const wchar_t* szPathAndBase,
                                         const unsigned char* arrVoidVal, unsigned char* grd,
                                         unsigned char NoValue);
/**
 * \brief Reads every record of the cell module into grd as int, the void cells as NoValue.
 * \copydetails ReadFloatDataFromSDTS
 */
IMPORTSDTS_API void ReadIntDataFromSDTS(const wchar_t* szPathAndBase, const int* arrVoidVal,
                                        int* grd, int NoValue);
/**
 * \brief Reads every record of the cell module into grd as short, the void cells as NoValue.
 * \copydetails ReadFloatDataFromSDTS
 */
IMPORTSDTS_API void ReadShortIntDataFromSDTS(const wchar_t* szPathAndBase, const short* arrVoidVal,
                                             short* grd, short NoValue);

/**
 * \brief Reads the rows RowBeg to RowEnd of the cell module into grd as float, the void cells
 * as NoValue (the import reads a grid with it, 128 rows a call).
 *
 * @param[in] szPathAndBase The path-and-base ReadLeaderFromSDTS gave.
 * @param[in] arrVoidVal Two values of the element type: the header's void values converted to
 *   it. A cell equal to either becomes NoValue.
 * @param[out] grd The cells of the rows in order, with no gap between rows, from grd[0] (the
 *   first cell of RowBeg). The reader takes no length: grd must hold GridWidth x
 *   (RowEnd - RowBeg + 1) cells.
 * @param[in] NoValue The value written in place of a void cell (the import writes -99999).
 * @param[in] RowBeg, RowEnd The first and the last row, 0-based, both read; none when
 *   RowEnd < RowBeg (the format is still read and the cell module opened).
 *
 * @return Nothing: a call that returns has written every cell of the rows.
 *
 * @throws sio_Exception unknown_format "Unknown elevation format " when FMT names none of BI8,
 *   BI16, BI24, BI32, BUI8, BUI16, BUI24, BUI32, BFP32 or BFP64 (before the cell module is
 *   opened).
 * @throws sio_Exception cannot_open "Couldn't open file " when the DDSH module cannot be
 *   opened (or szPathAndBase is NULL); "Can't open file " when the cell module cannot be.
 * @throws sio_Exception not_found "Field Data Dictionary/Schema is not found in the file " or
 *   "Field Data Dictionary/Schema does not contain a subfield FMT" when DDSH lacks the format.
 * @throws sio_Exception read_error "Error during reading data" when FMT is not text, a row of
 *   the range is negative or lies past the module's last record, a record does not decode or
 *   a cell value does not convert. The rows written before stay in grd.
 */
IMPORTSDTS_API void ReadRowFromSDTS_float(const wchar_t* szPathAndBase, const float* arrVoidVal,
                                          float* grd, float NoValue, int32_t RowBeg,
                                          int32_t RowEnd);
/**
 * \brief Reads the rows RowBeg to RowEnd of the cell module into grd as double, the void
 * cells as NoValue.
 * \copydetails ReadRowFromSDTS_float
 */
IMPORTSDTS_API void ReadRowFromSDTS_double(const wchar_t* szPathAndBase, const double* arrVoidVal,
                                           double* grd, double NoValue, int32_t RowBeg,
                                           int32_t RowEnd);
/**
 * \brief Reads the rows RowBeg to RowEnd of the cell module into grd as unsigned char, the
 * void cells as NoValue.
 * \copydetails ReadRowFromSDTS_float
 */
IMPORTSDTS_API void ReadRowFromSDTS_byte(const wchar_t* szPathAndBase,
                                         const unsigned char* arrVoidVal, unsigned char* grd,
                                         unsigned char NoValue, int32_t RowBeg, int32_t RowEnd);
/**
 * \brief Reads the rows RowBeg to RowEnd of the cell module into grd as int, the void cells
 * as NoValue.
 * \copydetails ReadRowFromSDTS_float
 */
IMPORTSDTS_API void ReadRowFromSDTS_int(const wchar_t* szPathAndBase, const int* arrVoidVal,
                                        int* grd, int NoValue, int32_t RowBeg, int32_t RowEnd);
/**
 * \brief Reads the rows RowBeg to RowEnd of the cell module into grd as short, the void cells
 * as NoValue.
 * \copydetails ReadRowFromSDTS_float
 */
IMPORTSDTS_API void ReadRowFromSDTS_short_int(const wchar_t* szPathAndBase, const short* arrVoidVal,
                                              short* grd, short NoValue, int32_t RowBeg,
                                              int32_t RowEnd);

}  // extern "C"
