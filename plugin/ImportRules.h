// The fixed numbers and small rules of the import: the block of rows, the tile size, the
// pyramid threshold, the store kinds, the size margin and the reading of the host's
// compatibility answer. What a user may choose (the no-data value, the tile size, the
// resampling) comes from the import's options (engine::ImportOptions).
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/ImportOptions.h"
#include "engine/services/FileProfile.h"

namespace ImportRules {

constexpr int32_t kRowsPerBlock = 128;
// The most a block of rows takes, converted to float: a wide grid is copied in fewer rows at a
// time, so that the block's size is bounded by bytes, not by the header's width.
constexpr uint64_t kBlockBytes = uint64_t{16} << 20;
constexpr uint32_t kStoreKind = 0x40200;   // kind passed to SpatialAPI::Create
constexpr uint32_t kRasterKind = 0x40203;  // kind of RasterInfo and ForecastSize
constexpr double kDataError = 0.0;
constexpr int kPyramidScale = 100;
constexpr const wchar_t* kTempFilePrefix = L"glt";

// Bytes to ask for: the store's forecast size times 5/3 (computed in double and truncated),
// plus 1024. Saturates at the largest 64-bit value instead of overflowing.
uint64_t RequiredLength(uint64_t forecast);

// Bytes a reprojection needs beside the output's own: the grid's cells uncompressed (4 bytes
// each), the copy of the store the warper reads, which stays until the reprojected file is
// written. A negative size counts as 0.
inline uint64_t ReprojectionCopyBytes(int32_t width, int32_t height) {
    return uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * sizeof(float);
}

// The rows of one block for a grid of width cells: kRowsPerBlock, fewer where that many rows
// would take more than kBlockBytes, at least one.
inline int32_t RowsPerBlock(int32_t width) {
    const uint64_t rowBytes = uint64_t(std::max(width, 1)) * sizeof(float);
    return static_cast<int32_t>(
        std::clamp<uint64_t>(kBlockBytes / rowBytes, 1, uint64_t(kRowsPerBlock)));
}

// The tile size the raster description asks for along an axis of that many cells: at most the
// encoding's block size (128 by default).
inline uint32_t TileSize(int32_t cells,
                         uint32_t blockSize = engine::ImportOptions::Encoding().blockSize) {
    return static_cast<uint32_t>(std::clamp<int64_t>(cells, 0, blockSize));
}

// The engine's rule for the grids it writes; a negative size counts as 0.
inline bool NeedsPyramid(int32_t width, int32_t height) {
    return engine::CarriesPyramid(static_cast<uint32_t>(std::max(width, 0)),
                                  static_cast<uint32_t>(std::max(height, 0)));
}

// Compatibility flags: 2 the source is not usable, 4 the target is not usable or cannot be
// reached. Exactly one of them set means the data cannot be brought into the target.
inline bool ReprojectionImpossible(uint32_t flags) {
    return flags != 0 && (((flags & 2u) != 0) != ((flags & 4u) != 0));
}

}  // namespace ImportRules
