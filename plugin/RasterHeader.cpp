#include "plugin/RasterHeader.h"

#include <exception>
#include <string>

#include "host/ZlSystem.h"
#include "host/base/ZlIncorrectFileFormatException.h"
#include "plugin/ImportTexts.h"
#include "sdts/ImportSDTSExports.h"
#include "sdts/T_ReadFromSDTS.h"

int ReadRasterHeader(const std::string& sourceName, RasterHeader& h) {
    const std::wstring path = ZlSystem::Utf8ToWide(sourceName);
    return ReadLeaderFromSDTS(path.c_str(), h.szPathAndBase, h.GridWidth, h.GridHeight, h.dXmin,
                              h.dXmax, h.dYmin, h.dYmax, h.dCellSizeX, h.dCellSizeY, h.CoordSysStr,
                              h.dMinZVal, h.dMaxZVal, h.arrVoidVal, h.pszZUnitName, h.nZone,
                              h.Format, h.Msg);
}

ATBox ExtentOf(const RasterHeader& header) {
    ATBox box;
    box.dXmin = header.dXmin;
    box.dYmax = header.dYmax;
    box.dXmax = header.dXmax;
    box.dYmin = header.dYmin;
    return box;
}

VoidValues::VoidValues(const RasterHeader& header)
    : values{sdts::NarrowToFloat(header.arrVoidVal[0]), sdts::NarrowToFloat(header.arrVoidVal[1])} {
}

void RequireCellCapacity(const RasterHeader& header) {
    const uint64_t capacity = CellModuleCapacity(header.szPathAndBase);
    const uint64_t cells =
        static_cast<uint64_t>(header.GridWidth) * static_cast<uint64_t>(header.GridHeight);
    if (cells <= capacity) return;
    throw ZlIncorrectFileFormatException(
        msgError_Importing, std::make_exception_ptr(ZlIncorrectFileFormatException(
                                "the cell module has room for at most " + std::to_string(capacity) +
                                " cells, fewer than the " + std::to_string(header.GridWidth) +
                                " x " + std::to_string(header.GridHeight) + " the header gives")));
}
