// The warp kernel: one band of Float32 cells with a no-data value resampled from a source grid
// onto an output grid (nearest, bilinear, cubic), as gdalwarp does with a source no-data value
// and -dstnodata, one output block at a time so that a caller runs blocks on its own threads
// and streams rows on without holding the whole output.
//
// Where output cells fall in the source comes from a PointTransformer, evaluated exactly on a
// lattice of control cells (every 32nd column and row of the output, fixed for the whole grid)
// and interpolated bilinearly in between; a lattice square whose interpolation misses the exact
// position by more than the tolerance at its edge midpoints or centre (or where a point fails)
// is split in four, down to single cells, which are then exact. The lattice belongs to the
// grid, not to the blocks, so every cell's value depends on the grids, the transformation and
// the settings alone: never on the block partition, the threads or their timing.
//
// The resampling is gdalwarp's (GDAL 3.6, checked against it by the tests):
// - A cell is void when its centre falls outside the source grid (x < 0, y < 0, x ≥ width or
//   y ≥ height) or in a void source cell (the cell holding the point, whatever the kernel).
// - nearest: the source cell holding the point (floor(x + 1e-10), floor(y + 1e-10)).
// - bilinear: the four cells around the point; cells outside the grid or void are left out and
//   the weights of the others renormalised (void when they sum below 1e-5).
// - cubic: Keys' cubic convolution (a = -0.5) on the 4 × 4 cells around the point; where any of
//   them is void or outside the grid, the bilinear value instead.
// - Scales below 0.95 (an output coarser than the source): bilinear and cubic weigh all cells
//   within the kernel's radius divided by the scale, the kernel's argument multiplied by it
//   (on an axis whose scale is below 1), void and outside cells left out and the rest
//   renormalised (void when they sum below 1e-6). The scales are gdalwarp's for an output warped
//   in one chunk: output width / min(source width - floor(max(0, x0)), x1 - x0), where x0, x1
//   are the extremes of the output's edges carried into the source; likewise for y.
// - A valid value equal to the no-data value is moved to the next float above it.
// - Kernels reach at most 128 cells each side of the point (scales below 1/64 for cubic, 1/128
//   for bilinear are cut there).
// Source cells equal to the no-data value, and NaN cells, are void; void output cells get the
// no-data value.
//
// Use: for each block, map() it (the transformer's work), read the source cells of its window
// (rows of the source; any larger window will do, such as the whole source mapped in memory),
// resample() it into its rows, hand them on. Bands of 128 rows starting at multiples of 32 fit
// best: then no lattice square is evaluated for two blocks. A block's map and window are its
// only memory besides the caller's buffers: about 100 bytes per 32 x 32 cells, and the window's
// rows (a band's own rows in the source, plus the rows its slant across the source spans).
//
// Thread use: map() and resample() are const and may run for different blocks at once on any
// threads (the transformer must allow that); a Warper holds no mutable state. map() throws what
// the transformer throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/warp/PointTransformer.h"
#include "engine/warp/WarpTypes.h"

namespace engine {

// Where the cells of one output block fall in the source: the lattice squares over the block,
// each with the exact positions at its corners. Made by Warper::map().
class BlockMap {
public:
    const CellBlock& block() const { return block_; }
    // The source cells the block's resampling reads (clamped to the source grid).
    const SourceWindow& window() const { return window_; }

private:
    friend class Warper;
    // An interpolation square: cells [column, column + size) × [row, row + size), each placed
    // by bilinear interpolation between the exact positions at the square's corner cells (top
    // left, top right, bottom left, bottom right). ok is 0 where a corner has no position,
    // which only a single cell (size 1: its top left corner alone is used) may have.
    struct Square {
        int column;
        int row;
        int size;
        double x[4];
        double y[4];
        uint8_t ok[4];
    };

    CellBlock block_;
    SourceWindow window_;
    // The squares of each lattice square over the block (lattice squares row by row), each
    // lattice square's by column: those holding a given row cover it once, left to right.
    std::vector<Square> squares_;
    std::vector<size_t> latticeStart_;  // per lattice square, its first in squares_; then the end
    int latticeColumn_ = 0;             // the first lattice square's column and row (in squares)
    int latticeRow_ = 0;
    int latticeColumns_ = 0;
};

class Warper {
public:
    // The transformer is kept by reference and must outlive the Warper. Throws
    // std::invalid_argument for an empty grid, a tolerance not above 0 or a negative scale.
    Warper(const PointTransformer& transformer, const WarpSettings& settings);

    // The settings with the scales resolved.
    const WarpSettings& settings() const { return settings_; }

    // Evaluates the transformation for block (which must lie within the output grid: otherwise
    // std::invalid_argument).
    BlockMap map(const CellBlock& block) const;

    // Writes the block's cells, row by row, at out (block.height rows of block.width cells,
    // rows outStride cells apart). source must hold map.window() (std::invalid_argument
    // otherwise; with an empty window it is not read).
    void resample(const BlockMap& map, const SourceCells& source, float* out,
                  ptrdiff_t outStride) const;

    // The source position of every cell of one output row of the block (x, y, ok as
    // PointTransformer gives them), as resample() uses them.
    void positions(const BlockMap& map, int row, double* x, double* y, uint8_t* ok) const;

private:
    // positions() for the block's cells of row in columns [first, end).
    static void positions_(const BlockMap& map, int row, int first, int end, double* x, double* y,
                           uint8_t* ok);

    const PointTransformer& transformer_;
    WarpSettings settings_;
};

}  // namespace engine
