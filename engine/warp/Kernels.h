// The resampling of one output row from source positions: gdalwarp's kernels (see Warper.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/warp/WarpTypes.h"

namespace engine {

// The source cells a row reads: a window of the grid, everything else outside.
class KernelSource {
public:
    KernelSource(const SourceCells& cells, const WarpSettings& settings);
    // No cells: every output cell is void.
    explicit KernelSource(const WarpSettings& settings);

    const float* cells;  // at (firstColumn, firstRow)
    ptrdiff_t stride;
    int firstColumn;
    int firstRow;
    int lastColumn;  // inclusive; below firstColumn when there are none
    int lastRow;
    double width;  // the source grid's
    double height;
    float noData;
};

// The settings' kernel: its form, the cells it weighs along x and y around a position (2 x
// its reach; 0 for nearest, which reads the one cell holding the position) and the factors of
// its argument (min(scale, 1)).
struct KernelShape {
    enum Form { nearest, bilinear, cubic, widenedBilinear, widenedCubic } form;
    int tapsX;
    int tapsY;
    double scaleX;
    double scaleY;
};
KernelShape kernelShape(const WarpSettings& settings);

// The kernels' common case, done without a test per cell: resamples the cells whose taps all
// lie in the window on valid cells (out[i], done[i] = 1)
// and leaves the others (done[i] = 0) to the general path; false when it does none (taps it
// has no form for, a window smaller than the taps). One build for the machine's baseline, one
// for AVX2; they give the same bytes.
namespace baseline {
bool fastCells(const KernelSource& source, const KernelShape& kernel, const double* x,
               const double* y, const uint8_t* ok, int n, float* out, uint8_t* done);
}
namespace avx2 {
bool fastCells(const KernelSource& source, const KernelShape& kernel, const double* x,
               const double* y, const uint8_t* ok, int n, float* out, uint8_t* done);
}

// Which build of fastCells runs.
enum class Isa { baseline, avx2, best };

// Resamples n cells at the source positions x, y (ok: 0 where a position is none) into out,
// with the build isa names (best: AVX2 where the processor has it).
void resampleRow(const KernelSource& source, const WarpSettings& settings, const double* x,
                 const double* y, const uint8_t* ok, int n, float* out, Isa isa = Isa::best);

}  // namespace engine
