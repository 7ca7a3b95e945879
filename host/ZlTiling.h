// Host-internal: the rules of the host's grids, shared by everything that writes one: tile
// sizes, the levels of the overview pyramid and the no-data value of the grids it makes.
// Pure functions; nothing can fail.
#pragma once

#include <cstdint>
#include <vector>

class ZlTiling {
public:
    // The tile size along one axis: the requested size (0 asks for 128) rounded up to a multiple
    // of 16 (TIFF's rule), at most 2^20, and capped at the grid's size rounded up likewise, as a
    // larger tile only wastes space.
    static uint32_t tileSize(uint32_t requested, uint32_t gridSize);
    // The overview factors 2, 4, 8, ..., each added while the level before it (the grid itself
    // first) does not fit in one tile; none for a grid that fits one tile.
    static std::vector<uint32_t> overviewFactors(uint32_t width, uint32_t height,
                                                 uint32_t tileWidth, uint32_t tileHeight);
    // Whether a grid the host writes on its own (a reprojected grid, a mosaic) carries an
    // overview pyramid: only grids wider or taller than 400 cells, the threshold the import
    // applies to the grids it keeps in their own system.
    static bool carriesPyramid(uint32_t width, uint32_t height) {
        return width > kPyramidThreshold || height > kPyramidThreshold;
    }
    static constexpr uint32_t kPyramidThreshold = 400;
    // The no-data value of the grids the host makes on its own when their source has none,
    // and of the import's voids: exact in Float32, as the cells are.
    static constexpr float kNoData = -99999.0f;
    // Size of the overview of a factor along an axis: size / factor, rounded up.
    static uint32_t levelSize(uint32_t size, uint64_t factor) {
        return static_cast<uint32_t>((size + factor - 1) / factor);
    }
};
