// The raster header of a transfer, read through the module's exported ReadRasterHeader,
// with the readable name of its coordinate system and what the transfer says about itself.
#pragma once

#include <string>
#include <vector>

#include "plugin/RasterHeader.h"
#include "sdts/TransferMetadata.h"

struct TransferHeader {
    RasterHeader raw;
    int result = 0;                    // 0, or 1 when the DDOM module was not fully read
    std::string coordinateSystemName;  // e.g. "NAD27 / UTM zone 12N (EPSG:26712)"; "" when not
                                       // understood
    sdts::TransferMetadata metadata;   // title, dates, vertical datum, unit, cell format

    // The no-data values the transfer names (raw.arrVoidVal without the unset slots).
    std::vector<double> voidValues() const;
};

// Reads the raster header of the transfer holding moduleFile (UTF-8 path) into raw and gives
// the result (0, or 1 when the DDOM module was not fully read). Throws ToolError for the
// result 2 (a required value unreadable, with the reader's message); the reader's
// sio_Exception passes through.
int ReadCheckedRasterHeader(const std::string& moduleFile, RasterHeader& raw);

// Fills what header.raw does not say itself: the coordinate system's name and the metadata.
// Never fails for anything in the transfer.
void DescribeTransferHeader(TransferHeader& header);

// The readable name of a MapInfo CoordSys clause (the projected system's, else the
// geographic one's); "" when the host cannot read the clause.
std::string CoordinateSystemName(const std::string& clause);
