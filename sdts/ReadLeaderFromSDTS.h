// ReadLeaderFromSDTS: the raster header of a transfer. The module exports it under its
// unmangled name (sdts/ImportSDTSExports.h); this is the implementation behind that export,
// for the code linked with the reader itself.
#pragma once

#include <cstdint>
#include <string>

namespace sdts {

// Caller buffer capacities.
constexpr int kPathAndBaseCapacity = 512;  // wide characters
constexpr int kCoordSysCapacity = 512;     // bytes
constexpr int kUnitNameCapacity = 512;     // bytes
constexpr int kFormatCapacity = 20;        // bytes
constexpr int kMsgCapacity = 80;           // bytes
constexpr int kVoidValueSlots = 2;

// The problem behind a result of 1 or 2, for the user: the module's file name ("8821LDEF.DDF";
// "" when no module is concerned, as for a path too long) and what is wrong in it ("its NROW
// is 0: a grid needs at least one row"). Kept by the rule Msg is kept by.
struct HeaderProblem {
    std::string moduleFile;
    std::string detail;
};

// Returns 0 (all read), 1 (the DDOM module not fully interpreted; Msg says why) or 2 (a
// required value unreadable or unusable; Msg says which module), and with problem, the module
// and what is wrong in it. Throws sio_Exception for a missing module, field or subfield (a
// ModuleError naming the module and what is missing or damaged in it); outputs written before
// stay written.
int ReadLeaderFromSDTS(const wchar_t* pszSDTSFilePath, wchar_t* szPathAndBase, int32_t& GridWidth,
                       int32_t& GridHeight, double& dXmin, double& dXmax, double& dYmin,
                       double& dYmax, double& dCellSizeX, double& dCellSizeY, char* CoordSysStr,
                       double& dMinZVal, double& dMaxZVal, double* arrVoidVal, char* pszZUnitName,
                       int& nZone, char* Format, char* Msg, HeaderProblem* problem = nullptr);

}  // namespace sdts
