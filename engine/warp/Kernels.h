// The resampling of one output row from source positions: gdalwarp's kernels (see Warper.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/warp/Warper.h"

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

// Resamples n cells at the source positions x, y (ok: 0 where a position is none) into out.
void resampleRow(const KernelSource& source, const WarpSettings& settings, const double* x,
                 const double* y, const uint8_t* ok, int n, float* out);

}  // namespace engine
