// What a reprojection is asked to do (engine::Reproject): the source grid, the target and how
// the cells are carried there. Plain value; nothing can fail.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ImportOptions.h"
#include "engine/grid/GridMetadata.h"

namespace engine {

class RawGrid;

struct ReprojectionJob {
    // The source: its uncompressed rows when kept for the warper, else its GeoTIFF.
    const RawGrid* cells = nullptr;
    std::string file;
    uint32_t width = 0;
    uint32_t height = 0;
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    bool hasNoData = false;
    double noData = 0.0;
    // Its tiles, which the reprojected grid keeps; 0 gives the file profile's for the output's
    // size.
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    std::string system;     // its definition; never ""
    GridMetadata metadata;  // what it says about itself, carried over
    // The target system's definition and display name, the cells there and the warp.
    std::string target;
    std::string targetName;
    ImportOptions::TargetGrid grid;
    ImportOptions::Warp warp;
    ImportOptions::Encoding encoding;
    // Where the output is made, as "zlr" + six random characters + ".tif" (UTF-8).
    std::string directory;
};

}  // namespace engine
