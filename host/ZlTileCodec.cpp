/*
 * Turns a tile of floats into a compressed block framed for a TIFF file. Each row first goes
 * through the floating-point predictor, then the whole tile is compressed as one zlib stream, with
 * its size in front and its last bytes repeated behind. Work buffers and the compressor belong to
 * the thread and are reused from tile to tile, so threads can encode side by side without locks.
 */
#include "host/ZlTileCodec.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <new>

namespace {

// GDAL's default DEFLATE level, so sizes compare with what GDAL writes.
constexpr int kDeflateLevel = 6;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// Made on a thread's first use and freed when the thread ends; a libdeflate compressor must not
// serve two threads at once. After a failed allocation the next call tries again.
libdeflate_compressor& threadCompressor() {
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor;
    if (!compressor) {
        compressor.reset(libdeflate_alloc_compressor(kDeflateLevel));
        if (!compressor) throw std::bad_alloc();
    }
    return *compressor;
}

// Shifts give the same byte order on every machine: 300 is written as 2C 01 00 00.
void putLittle32(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace

// width must be at least 1, since the first byte is handled without a test, and out needs room for
// 4 * width bytes.
void ZlTileCodec::predictRow(const float* row, uint32_t width, uint8_t* out) {
    const size_t bytes = 4 * size_t{width};
    thread_local std::vector<uint8_t> planes;
    planes.resize(bytes);
    uint8_t* plane0 = planes.data();
    uint8_t* plane1 = plane0 + width;
    uint8_t* plane2 = plane1 + width;
    uint8_t* plane3 = plane2 + width;
    for (uint32_t c = 0; c < width; ++c) {
        uint32_t bits;
        std::memcpy(&bits, row + c, sizeof bits);
        // The most significant bytes of all cells come first, then the next ones, so similar bytes
        // lie together and compress better. A single cell of 1.0 (3F800000) gives 3F 80 00 00, and
        // after the differences 3F 41 80 00, modulo 256.
        plane0[c] = static_cast<uint8_t>(bits >> 24);
        plane1[c] = static_cast<uint8_t>(bits >> 16);
        plane2[c] = static_cast<uint8_t>(bits >> 8);
        plane3[c] = static_cast<uint8_t>(bits);
    }
    // Each byte becomes its difference to the byte before it, across the planes as libtiff
    // does.
    const uint8_t* in = planes.data();
    out[0] = in[0];
    for (size_t i = 1; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(in[i] - in[i - 1]);
}

std::vector<uint8_t> ZlTileCodec::encodeFramed(const float* cells, size_t stride,
                                               uint32_t tileWidth, uint32_t tileHeight) {
    const size_t rowBytes = 4 * size_t{tileWidth};
    const size_t rawBytes = rowBytes * tileHeight;
    thread_local std::vector<uint8_t> predicted;
    predicted.resize(rawBytes);
    for (uint32_t r = 0; r < tileHeight; ++r) {
        // stride counts cells, not bytes, and may exceed tileWidth when the tile is cut from a
        // wider block.
        predictRow(cells + r * stride, tileWidth, predicted.data() + r * rowBytes);
    }
    libdeflate_compressor& compressor = threadCompressor();
    const size_t bound = libdeflate_zlib_compress_bound(&compressor, rawBytes);
    thread_local std::vector<uint8_t> scratch;
    scratch.resize(kLeaderBytes + bound + kTrailerBytes);
    const size_t size = libdeflate_zlib_compress(&compressor, predicted.data(), rawBytes,
                                                 scratch.data() + kLeaderBytes, bound);
    if (size == 0) throw std::bad_alloc();  // cannot happen within the bound
    // The size counts the zlib stream alone, without leader and trailer.
    putLittle32(scratch.data(), static_cast<uint32_t>(size));
    // A zlib stream is never shorter than 6 bytes, so the trailer always has 4 bytes to repeat.
    std::memcpy(scratch.data() + kLeaderBytes + size, scratch.data() + kLeaderBytes + size - 4, 4);
    // Copies just the used part, as scratch is sized for the worst case and is overwritten by the
    // thread's next tile.
    std::vector<uint8_t> framed(scratch.begin(),
                                scratch.begin() + kLeaderBytes + size + kTrailerBytes);
    return framed;
}
