// The resampling of one output row from source positions: gdalwarp's kernels (see Warper.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/warp/WarpTypes.h"

namespace engine {

// How many source cells around a position's own the kernel reads, along x and y.
struct KernelReach {
    int x;
    int y;
};
KernelReach kernelReach(const WarpSettings& settings);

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

// The kernels' common case, done without a test per cell (FastCells.cpp): the form and taps
// of the settings' kernel.
struct FastKernel {
    enum Form { nearest, bilinear, cubic, widenedBilinear, widenedCubic } form;
    int tapsX;
    int tapsY;
    double scaleX;  // min(scale, 1)
    double scaleY;
};
FastKernel fastKernel(const WarpSettings& settings);

// Resamples the cells whose taps all lie in the window on valid cells (out[i], done[i] = 1)
// and leaves the others (done[i] = 0) to the general path; false when it does none (taps it
// has no form for, a window smaller than the taps). One build for the machine's baseline, one
// for AVX2; they give the same bytes.
namespace baseline {
bool fastCells(const KernelSource& source, const FastKernel& kernel, const double* x,
               const double* y, const uint8_t* ok, int n, float* out, uint8_t* done);
}
namespace avx2 {
bool fastCells(const KernelSource& source, const FastKernel& kernel, const double* x,
               const double* y, const uint8_t* ok, int n, float* out, uint8_t* done);
}

// Which build of fastCells runs.
enum class Isa { baseline, avx2, best };

// Resamples n cells at the source positions x, y (ok: 0 where a position is none) into out,
// with the build isa names (best: AVX2 where the processor has it).
void resampleRow(const KernelSource& source, const WarpSettings& settings, const double* x,
                 const double* y, const uint8_t* ok, int n, float* out, Isa isa = Isa::best);

}  // namespace engine
