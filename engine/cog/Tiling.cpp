/*
 * Sizes tiles and lists the powers of two by which a grid shrinks, in integer arithmetic
 * throughout.
 */
#include "engine/cog/Tiling.h"

#include <algorithm>

namespace engine {

namespace {

uint32_t roundTile(uint32_t size) {
    if (size == 0) return 128;
    // Capping first keeps size + 15 from wrapping around in 32 bits.
    size = std::min<uint32_t>(size, uint32_t{1} << 20);
    return (size + 15) / 16 * 16;
}

}  // namespace

uint32_t Tiling::tileSize(uint32_t requested, uint32_t gridSize) {
    return std::min(roundTile(requested), roundTile(gridSize));
}

std::vector<uint32_t> Tiling::overviewFactors(uint32_t width, uint32_t height, uint32_t tileWidth,
                                              uint32_t tileHeight) {
    std::vector<uint32_t> factors;
    // The 64-bit factor can reach 2^32 and end the loop; 32 bits would wrap to 0.
    for (uint64_t factor = 2; factor <= (uint64_t{1} << 31); factor *= 2) {
        const uint64_t previous = factor / 2;
        // For 1000 x 600 cells in tiles of 256, levels 1 and 2 (500 x 300) are too large and level
        // 4 (250 x 150) fits, giving factors 2 and 4.
        if (levelSize(width, previous) <= tileWidth && levelSize(height, previous) <= tileHeight) {
            break;
        }
        factors.push_back(static_cast<uint32_t>(factor));
    }
    return factors;
}

}  // namespace engine
