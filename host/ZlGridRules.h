// The rules of the grids the host makes on its own (a reprojected grid, a mosaic) that its
// callers follow too: which grids carry an overview pyramid, and the no-data value. Pure;
// nothing can fail.
#pragma once

#include <cstdint>

class ZlGridRules {
public:
    // Whether a grid the host writes on its own carries an overview pyramid: only grids wider
    // or taller than 400 cells, the threshold the import applies to the grids it keeps in
    // their own system.
    static bool carriesPyramid(uint32_t width, uint32_t height) {
        return width > kPyramidThreshold || height > kPyramidThreshold;
    }
    static constexpr uint32_t kPyramidThreshold = 400;
    // The no-data value of the grids the host makes on its own when their source has none,
    // and of the import's voids: exact in Float32, as the cells are.
    static constexpr float kNoData = -99999.0f;
};
