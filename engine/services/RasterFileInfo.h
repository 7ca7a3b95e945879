// A summary of a raster file the engine wrote, as its writer knew it (WrittenFiles) or as it reads
// back (ReadRasterFileInfo), for programs and tests that do not use GDAL themselves.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

struct RasterFileInfo {
    int32_t width = 0;
    int32_t height = 0;
    double geoTransform[6] = {};
    bool hasNoData = false;
    double noData = 0.0;
    std::string crsName;  // CoorSysDisplayName; "" when the file has no coordinate system
    std::string crsWkt;   // WKT2; "" likewise
    int32_t blockWidth = 0;
    int32_t blockHeight = 0;
    int32_t overviewCount = 0;
    bool hasValid = false;  // some cell is not no-data
    double minValue = 0.0;  // exact extremes over the valid cells (0 when none): those the
                            // file records, else read from its cells
    double maxValue = 0.0;
    std::string compression;  // e.g. "DEFLATE"; "" when uncompressed
    // What the file says about itself ("" where it says nothing): its TITLE item, the band's
    // description and unit type.
    std::string title;
    std::string bandDescription;
    std::string unitType;
};

}  // namespace engine
