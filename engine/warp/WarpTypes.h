// The warp kernel's plain values: its settings, a block of output cells, a window of source
// cells and the cells handed in for one (Warper.h says what the kernel does with them).
#pragma once

#include <cstddef>

namespace engine {

enum class Resampling { nearest, bilinear, cubic };

struct WarpSettings {
    int sourceWidth = 0;
    int sourceHeight = 0;
    int outputWidth = 0;
    int outputHeight = 0;
    Resampling resampling = Resampling::bilinear;
    float noData = -99999.0f;
    // The largest distance, in source cells, between an interpolated position and the exact one
    // at the points checked. A position off by d cells moves a value by d times the slope (up to
    // 30 m a cell on a quad): 0.001 keeps the cells within a few millimetres of gdalwarp's exact
    // transformer.
    double tolerance = 0.001;
    // Output cells per source cell along x and y as the kernel widens by them; 0: gdalwarp's
    // (see above).
    double scaleX = 0.0;
    double scaleY = 0.0;
};

// A rectangle of output cells: a band of rows (column 0, the grid's width) or a tile.
struct CellBlock {
    int column = 0;
    int row = 0;
    int width = 0;
    int height = 0;
};

// A rectangle of source cells; empty (width or height 0) when a block reads none.
struct SourceWindow {
    int column = 0;
    int row = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    bool contains(const SourceWindow& other) const;
};

// Source cells handed to the kernel: those of window, cell (c, r) at
// cells[(r - window.row) * stride + (c - window.column)]. The caller owns them.
struct SourceCells {
    const float* cells = nullptr;
    ptrdiff_t stride = 0;
    SourceWindow window;
};

}  // namespace engine
