#include "engine/cog/TileCodec.h"

#include <libdeflate.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace engine {

namespace {

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// What one encoding works with: a compressor and buffers that keep their capacity. Kept in a
// small shared free list rather than per thread: the host library may be loaded at run time,
// where thread-local storage of a loaded library is costly (and trips the sanitizers'
// thread scans), and one list serves every thread of the pool.
struct Scratch {
    int level = 0;  // the compressor's
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor;
    std::vector<uint8_t> predicted;
    std::vector<uint8_t> framed;
};

class ScratchList {
public:
    // A scratch whose compressor works at level, the most recently given back first.
    std::unique_ptr<Scratch> take(int level) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = free_.rbegin(); it != free_.rend(); ++it) {
                if ((*it)->level != level) continue;
                std::unique_ptr<Scratch> scratch = std::move(*it);
                free_.erase(std::next(it).base());
                return scratch;
            }
        }
        auto scratch = std::make_unique<Scratch>();
        scratch->level = level;
        scratch->compressor.reset(libdeflate_alloc_compressor(level));
        if (!scratch->compressor) throw std::bad_alloc();
        return scratch;
    }
    void give(std::unique_ptr<Scratch> scratch) {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(scratch));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Scratch>> free_;
};

ScratchList& scratchList() {
    static ScratchList list;
    return list;
}

// A scratch for the life of one call, given back at its end (also when the call throws).
class ScratchLease {
public:
    explicit ScratchLease(int level) : scratch_(scratchList().take(level)) {}
    ~ScratchLease() { scratchList().give(std::move(scratch_)); }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    Scratch* operator->() const { return scratch_.get(); }

private:
    std::unique_ptr<Scratch> scratch_;
};

// libtiff's floating-point predictor of one row: the cells' bytes split into four planes (most
// significant first), and each byte of the planes, taken as one run, replaced by its difference
// to the byte before it. Worked out plane by plane straight from the cells, with no buffer of
// planes: byte p of cell c less byte p of cell c - 1, and a plane's first byte less the last
// byte of the plane before it. The loops are plain enough for the compiler to vectorise.
void predictInto(const float* row, uint32_t width, uint8_t* out) {
    if (width == 0) return;
    const auto* bits = reinterpret_cast<const unsigned char*>(row);
    const auto cell = [bits](uint32_t c) {
        uint32_t v;
        std::memcpy(&v, bits + size_t{c} * 4, sizeof v);
        return v;
    };
    for (uint32_t p = 0; p < 4; ++p) {
        const unsigned shift = 24 - 8 * p;
        uint8_t* plane = out + size_t{p} * width;
        const uint8_t before = p == 0 ? 0 : static_cast<uint8_t>(cell(width - 1) >> (shift + 8));
        plane[0] = static_cast<uint8_t>((cell(0) >> shift) - before);
        for (uint32_t c = 1; c < width; ++c) {
            plane[c] = static_cast<uint8_t>((cell(c) >> shift) - (cell(c - 1) >> shift));
        }
    }
}

void putLittle32(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace

std::vector<uint8_t> TileCodec::encodeFramed(const float* cells, size_t stride, uint32_t tileWidth,
                                             uint32_t tileHeight, int level) {
    const size_t rowBytes = 4 * size_t{tileWidth};
    const size_t rawBytes = rowBytes * tileHeight;
    ScratchLease scratch(level);
    scratch->predicted.resize(rawBytes);
    for (uint32_t r = 0; r < tileHeight; ++r) {
        predictInto(cells + r * stride, tileWidth, scratch->predicted.data() + r * rowBytes);
    }
    libdeflate_compressor* compressor = scratch->compressor.get();
    const size_t bound = libdeflate_zlib_compress_bound(compressor, rawBytes);
    std::vector<uint8_t>& framed = scratch->framed;
    framed.resize(kLeaderBytes + bound + kTrailerBytes);
    const size_t size = libdeflate_zlib_compress(compressor, scratch->predicted.data(), rawBytes,
                                                 framed.data() + kLeaderBytes, bound);
    if (size == 0) throw std::bad_alloc();  // cannot happen within the bound
    putLittle32(framed.data(), static_cast<uint32_t>(size));
    // A zlib stream is never shorter than 6 bytes, so the trailer always has 4 bytes to repeat.
    std::memcpy(framed.data() + kLeaderBytes + size, framed.data() + kLeaderBytes + size - 4, 4);
    return std::vector<uint8_t>(framed.begin(),
                                framed.begin() + kLeaderBytes + size + kTrailerBytes);
}

}  // namespace engine
