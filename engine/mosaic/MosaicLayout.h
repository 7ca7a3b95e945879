// Inside the products: where a mosaic's members fall on its grid of cells (engine::Mosaic's
// lattice, extent and windows), worked out from their footprints alone, the same for a mosaic
// composed by the host and one warped by its GDAL half. Pure arithmetic: nothing is made; a lattice
// that cannot be found or is too large is ZlReprojectionImpossibleException, a member covering no
// cell of it engine::MosaicMemberError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ImportOptions.h"
#include "engine/mosaic/MosaicMember.h"

namespace engine {

// The footprint of a grid on the ground: west, south, east, north.
struct MosaicBounds {
    double west = 0, south = 0, east = 0, north = 0;
};

// A north-up or south-up grid's footprint.
MosaicBounds MosaicBoundsOf(const double geoTransform[6], uint32_t width, uint32_t height);

// A member's window on the mosaic's grid; resampled when it is not placed cell for cell.
struct MosaicWindow {
    bool resampled = false;
    int64_t column = 0, row = 0, columns = 0, rows = 0;
};

struct MosaicLayout {
    double cellX = 0, cellY = 0;
    bool cellSizesDiffer = false;  // members in the mosaic's system have other cell sizes
    uint32_t width = 0, height = 0;
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    std::vector<MosaicWindow> windows;  // one per member

    size_t resampledCount() const;
    // The cells of the resampled members' windows.
    uint64_t resampledCells() const;
};

// The layout of members, native[i] telling whether member i is in the mosaic's system,
// footprints[i] its footprint in that system, suggestedCell[i] the cell size the warper
// suggests for it there (read only for members outside the system).
MosaicLayout LayOutMosaic(const std::vector<MosaicMember>& members, const std::vector<bool>& native,
                          const std::vector<MosaicBounds>& footprints,
                          const std::vector<double>& suggestedCell,
                          const ImportOptions::TargetGrid& target);

}  // namespace engine
