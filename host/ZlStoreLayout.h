// Host-internal: the raster map a store laid out (AddMapBlank): size, tiles as stored (rounded
// by ZlTiling), the file's geotransform (outer corner and cell size, GDAL's order) and the
// no-data value. Plain values; nothing can fail.
#pragma once

#include <cstdint>

struct ZlStoreLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tileWidth = 128;
    uint32_t tileHeight = 128;
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    bool hasNoData = false;
    double noData = 0.0;
};
