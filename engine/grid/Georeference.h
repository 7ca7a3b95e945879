// Where a grid lies, from the extent a transfer gives. The extent holds the
// centres of the corner cells, so cell width = (east - west) / (width - 1), cell height =
// (north - south) / (height - 1), and the outer corner lies half a cell outside: origin x =
// west - width / 2, origin y = north + height / 2. An axis of a single cell (or with an extent
// that does not increase) takes the stated cell size for it, else the other axis's cell size,
// and 1.0 when neither gives one. Used by the store (AddMapBlank) and by every reader that
// places a transfer's grid itself (a mosaic's members). Pure function; nothing can fail.
#pragma once

#include <cstdint>

namespace engine {

// The centres of a grid's west, north, east and south edge cells, in its system's units.
struct CellCentres {
    double west = 0.0;
    double north = 0.0;
    double east = 0.0;
    double south = 0.0;
};

// Fills geoTransform (GDAL's order: x0, dx, rotation, y0, rotation, dy) for a grid of width x
// height cells whose corner cell centres span extent; statedCellX and statedCellY are the
// cell sizes the source states (0 or less when it states none).
void GeoTransformOfExtent(const CellCentres& extent, uint32_t width, uint32_t height,
                          double statedCellX, double statedCellY, double geoTransform[6]);

}  // namespace engine
