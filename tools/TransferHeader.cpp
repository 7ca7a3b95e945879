/*
 * Reads a transfer's raster header, then takes the coordinate system's name and the metadata from
 * what that read left in the raw header.
 */
#include "tools/TransferHeader.h"

#include <cmath>

#include "host/CoorSysDisplayName.h"
#include "host/GeoCoorSys.h"
#include "host/MapInfoPrjConvertor.h"
#include "host/PrjCoorSys.h"
#include "tools/ToolError.h"

std::vector<double> TransferHeader::voidValues() const {
    std::vector<double> values;
    for (double v : raw.arrVoidVal) {
        // NaN entries are dropped: NaN equals nothing, itself included, so comparing a cell with
        // one could never match.
        if (!std::isnan(v)) values.push_back(v);
    }
    return values;
}

std::string CoordinateSystemName(const std::string& clause) {
    GeoCoorSys geo;
    PrjCoorSys prj;
    // A clause the convertor refuses gives an empty name, not an exception.
    if (!MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, clause, std::string())) return "";
    return CoorSysDisplayName(geo, prj);
}

TransferHeader ReadTransferHeader(const std::string& moduleFile) {
    TransferHeader header;
    RasterHeader& h = header.raw;
    header.result = ReadRasterHeader(moduleFile, h);
    if (header.result == 2) {
        throw ToolError(moduleFile + ": cannot read the transfer's raster header: " +
                        (h.Msg[0] ? h.Msg : "a required value is unreadable"));
    }
    // Both lookups use fields of h, so they must follow ReadRasterHeader.
    header.coordinateSystemName = CoordinateSystemName(h.CoordSysStr);
    header.metadata = sdts::ReadTransferMetadata(h.szPathAndBase);
    return header;
}
