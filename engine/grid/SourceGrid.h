// A source's grid read whole (a mosaic's member): its cells in a raw grid, where they lie, its
// coordinate system, what its own import would record and what was done to its heights. Plain
// value; the raw grid's file goes with it.
#pragma once

#include <memory>
#include <string>

#include "engine/grid/GridMetadata.h"
#include "engine/grid/HeightPlan.h"
#include "engine/grid/RawGrid.h"

namespace engine {

struct SourceGrid {
    std::unique_ptr<RawGrid> cells;  // its rows, voids as the encoding's no-data value
    // Outer corner and cell size as an import's file records them (GDAL's order).
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    std::string crsWkt;     // its horizontal system's definition; "" when it has none
    GridMetadata metadata;  // the items, band description, unit type and vertical system
    HeightPlan heights;     // what was done to its heights
};

}  // namespace engine
