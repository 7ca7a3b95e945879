/*
 * Converts the UTF-8 name to wide text and lets the transfer reader fill the caller's header in
 * place. Nothing is reset first, so a reused header enters the call with its old values.
 */
#include "plugin/RasterHeader.h"

#include <string>

#include "host/ZlSystem.h"
#include "sdts/ImportSDTSExports.h"

int ReadRasterHeader(const std::string& sourceName, RasterHeader& h) {
    const std::wstring path = ZlSystem::Utf8ToWide(sourceName);
    return sdts::ReadLeaderFromSDTS(path.c_str(), h.szPathAndBase, h.GridWidth, h.GridHeight,
                                    h.dXmin, h.dXmax, h.dYmin, h.dYmax, h.dCellSizeX, h.dCellSizeY,
                                    h.CoordSysStr, h.dMinZVal, h.dMaxZVal, h.arrVoidVal,
                                    h.pszZUnitName, h.nZone, h.Format, h.Msg, &h.problem);
}
