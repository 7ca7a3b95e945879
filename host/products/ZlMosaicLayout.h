// Inside the products: where a mosaic's members fall on its grid of cells (ZlMosaic's lattice,
// extent and windows), worked out from their footprints alone, the same for a mosaic composed
// by the host and one warped by its GDAL half. Pure arithmetic: nothing is made; a lattice that
// cannot be found or is too large is ZlReprojectionImpossibleException, a member covering no
// cell of it ZlMosaicMemberError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/products/ZlMosaic.h"

// The footprint of a grid on the ground: west, south, east, north.
struct ZlMosaicBounds {
    double west = 0, south = 0, east = 0, north = 0;
};

// A north-up or south-up grid's footprint.
ZlMosaicBounds ZlMosaicBoundsOf(const double geoTransform[6], uint32_t width, uint32_t height);

// A member's window on the mosaic's grid; resampled when it is not placed cell for cell.
struct ZlMosaicWindow {
    bool resampled = false;
    int64_t column = 0, row = 0, columns = 0, rows = 0;
};

struct ZlMosaicLayout {
    double cellX = 0, cellY = 0;
    bool cellSizesDiffer = false;  // members in the mosaic's system have other cell sizes
    uint32_t width = 0, height = 0;
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    std::vector<ZlMosaicWindow> windows;  // one per member

    size_t resampledCount() const;
    // The cells of the resampled members' windows.
    uint64_t resampledCells() const;
};

// The layout of members, native[i] telling whether member i is in the mosaic's system,
// footprints[i] its footprint in that system, suggestedCell[i] the cell size the warper
// suggests for it there (read only for members outside the system).
ZlMosaicLayout ZlLayOutMosaic(const std::vector<ZlMosaic::Member>& members,
                              const std::vector<bool>& native,
                              const std::vector<ZlMosaicBounds>& footprints,
                              const std::vector<double>& suggestedCell,
                              const ZlMosaic::Options& options);
