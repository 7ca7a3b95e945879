// A read-back summary of a raster file written by the host, for programs and tests that do not
// use GDAL themselves.
#pragma once

#include <cstdint>
#include <string>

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

// Reads the first band of the GeoTIFF at path into out (only GDAL's GTiff driver is tried);
// false, out untouched, when the file cannot be opened as one. Read by the GDAL half
// (ZlGdalServices), loaded on the first call.
bool ReadRasterFileInfo(const std::wstring& path, RasterFileInfo& out);
