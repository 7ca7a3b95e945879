// Inside the COG engine: encoding of one Float32 tile as a cloud-optimised GeoTIFF stores it:
// TIFF's floating-point predictor (Predictor 3: per row, the bytes of the values split into planes
// from the most to the least significant, then byte-wise horizontal differencing), DEFLATE in a
// zlib stream (TIFF Compression 8) at the profile's level (libdeflate's; 5 gives the bytes GDAL
// writes with LEVEL=5, whose default LEVEL=6 libtiff hands to libdeflate as level 7), framed by the
// COG block leader (the compressed size as a little-endian 32-bit number) and trailer (the last 4
// compressed bytes repeated). Safe to call from several threads at once: compressors and buffers
// come from a shared list of free ones, each used by one call at a time. Failures: std::bad_alloc
// when a compressor cannot be made; nothing is left behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class TileCodec {
public:
    // Bytes the frame adds around the compressed data: leader and trailer.
    static constexpr size_t kLeaderBytes = 4;
    static constexpr size_t kTrailerBytes = 4;

    // Encodes the tileWidth x tileHeight cells whose first row starts at cells, rows stride
    // floats apart (the caller has already filled any padding), at libdeflate's level (1 to 12),
    // and returns the framed bytes.
    static std::vector<uint8_t> encodeFramed(const float* cells, size_t stride, uint32_t tileWidth,
                                             uint32_t tileHeight, int level);
};

}  // namespace engine
