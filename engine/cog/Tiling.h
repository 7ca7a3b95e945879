// The tiling rules of the COG engine, shared by everything that lays out a grid for it: tile
// sizes and the levels of the overview pyramid. Pure functions; nothing can fail.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class Tiling {
public:
    // The tile size along one axis: the requested size (0 asks for 128) rounded up to a multiple
    // of 16 (TIFF's rule), at most 2^20, and capped at the grid's size rounded up likewise, as a
    // larger tile only wastes space.
    static uint32_t tileSize(uint32_t requested, uint32_t gridSize);
    // The overview factors 2, 4, 8, ..., each added while the level before it (the grid itself
    // first) does not fit in one tile; none for a grid that fits one tile.
    static std::vector<uint32_t> overviewFactors(uint32_t width, uint32_t height,
                                                 uint32_t tileWidth, uint32_t tileHeight);
    // Size of the overview of a factor along an axis: size / factor, rounded up.
    static uint32_t levelSize(uint32_t size, uint64_t factor) {
        return static_cast<uint32_t>((size + factor - 1) / factor);
    }
};

}  // namespace engine
