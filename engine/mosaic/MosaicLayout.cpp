/*
 * Turns the members' footprints into one grid of whole cells and a window on it for each member.
 * LayOutMosaic() settles the cell size first, then the anchor, then the extent as whole cells
 * counted from that anchor, and last the windows, each step resting on the one before. Positions
 * are computed as doubles in units of cells, and small tolerances absorb rounding before they
 * become integers.
 */
#include "engine/mosaic/MosaicLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "base/NumberText.h"
#include "engine/grid/RawGrid.h"

namespace engine {

namespace {

// How far from a whole number of cells an origin may be and still count as on the lattice
// (in cells): coordinates of 30 m cells near 5e6 carry about 1e-9 m of rounding.
constexpr double kLatticeTolerance = 1e-6;

}  // namespace

// A south-up grid has a positive gt[5], so its last row lies north of its first and the two are
// swapped: gt[3] = 0, gt[5] = 30 and 10 rows give south 0 and north 300. The rotation terms gt[2]
// and gt[4] are not read.
MosaicBounds MosaicBoundsOf(const double gt[6], uint32_t width, uint32_t height) {
    MosaicBounds b;
    b.west = gt[0];
    b.east = gt[0] + gt[1] * width;
    b.north = gt[3];
    b.south = gt[3] + gt[5] * height;
    if (b.south > b.north) std::swap(b.south, b.north);
    return b;
}

size_t MosaicLayout::resampledCount() const {
    return static_cast<size_t>(std::count_if(windows.begin(), windows.end(),
                                             [](const MosaicWindow& w) { return w.resampled; }));
}

uint64_t MosaicLayout::resampledCells() const {
    uint64_t cells = 0;
    for (const MosaicWindow& w : windows) {
        if (w.resampled) cells += uint64_t(w.columns) * uint64_t(w.rows);
    }
    return cells;
}

MosaicLayout LayOutMosaic(const std::vector<MosaicMember>& members, const std::vector<bool>& native,
                          const std::vector<MosaicBounds>& footprints,
                          const std::vector<double>& suggestedCell,
                          const ImportOptions::TargetGrid& target) {
    const size_t n = members.size();
    MosaicLayout layout;
    double& cellX = layout.cellX;
    double& cellY = layout.cellY;
    double* geoTransform = layout.geoTransform;

    // The lattice's cell size and anchor.
    double anchorX = 0.0;
    double anchorY = 0.0;
    const auto sizeOf = [&members](size_t i, double& x, double& y) {
        x = std::fabs(members[i].geoTransform[1]);
        y = std::fabs(members[i].geoTransform[5]);
    };
    // The tolerance is relative to the second size: for cells of 30 it is 0.00000003.
    const auto sameSize = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * b; };
    if (target.hasResolution()) {
        cellX = target.resolutionX;
        cellY = target.resolutionY;
    } else {
        // The value n means that no native member has been found yet.
        size_t finest = n;
        for (size_t i = 0; i < n; ++i) {
            if (!native[i]) continue;
            double x, y;
            sizeOf(i, x, y);
            if (finest == n) {
                finest = i;
                cellX = x;
                cellY = y;
                continue;
            }
            if (!sameSize(x, cellX) || !sameSize(y, cellY)) layout.cellSizesDiffer = true;
            // A later member wins only with a smaller area and a truly different size, so rounding
            // alone never displaces the first. After 30 x 30, a 10 x 10 member wins with 100
            // against 900.
            if (x * y < cellX * cellY && !(sameSize(x, cellX) && sameSize(y, cellY))) {
                finest = i;
                cellX = x;
                cellY = y;
            }
        }
        // Without a native member the smallest suggested size is taken for both axes, 0 marking
        // that none is chosen yet. The anchor then stays at 0, 0, which puts cell edges at
        // multiples of the cell size.
        if (finest == n) {
            for (size_t i = 0; i < n; ++i) {
                if (cellX == 0.0 || suggestedCell[i] < cellX) cellX = suggestedCell[i];
            }
            cellY = cellX;
        }
    }
    // Also runs for a target resolution, so a native member that already has that cell size can
    // keep its cells unresampled.
    for (size_t i = 0; i < n; ++i) {
        double x, y;
        sizeOf(i, x, y);
        if (native[i] && sameSize(x, cellX) && sameSize(y, cellY)) {
            anchorX = members[i].geoTransform[0];
            anchorY = members[i].geoTransform[3];
            break;
        }
    }
    // The negated comparisons also catch NaN, for which a plain cellX <= 0.0 would be false.
    if (!(cellX > 0.0) || !(cellY > 0.0) || !std::isfinite(cellX) || !std::isfinite(cellY)) {
        throw ZlReprojectionImpossibleException("the mosaic's cell size cannot be found");
    }

    // Whole cells from the anchor.
    const auto cellsFrom = [](double from, double to, double cell) { return (to - from) / cell; };
    // An offset of 2.0000004 cells counts as whole, 2.00001 does not.
    const auto whole = [](double cells) {
        return std::fabs(cells - std::round(cells)) <= kLatticeTolerance;
    };
    // Needs at least one footprint; both planners turn away an empty list of members.
    MosaicBounds all = footprints[0];
    for (const MosaicBounds& f : footprints) {
        all.west = std::min(all.west, f.west);
        all.south = std::min(all.south, f.south);
        all.east = std::max(all.east, f.east);
        all.north = std::max(all.north, f.north);
    }
    // The tolerance stops rounding from adding a column: an east edge at 10.0000000001 cells would
    // round up to 11, but gives 10 once it is subtracted.
    const double firstColumn = std::floor(cellsFrom(anchorX, all.west, cellX) + kLatticeTolerance);
    const double lastColumn = std::ceil(cellsFrom(anchorX, all.east, cellX) - kLatticeTolerance);
    // Rows count southwards from the anchor, so a top edge above it is negative: anchor 1000,
    // north 1300 and cells of 30 give row -10, and the grid's upper edge comes out at 1300 again.
    const double topRow = std::floor(cellsFrom(all.north, anchorY, cellY) + kLatticeTolerance);
    const double bottomRow = std::ceil(cellsFrom(all.south, anchorY, cellY) - kLatticeTolerance);
    const double columns = lastColumn - firstColumn;
    const double rows = bottomRow - topRow;
    // Tested while still doubles, because converting a value outside the integer's range is
    // undefined.
    if (!(columns >= 1.0) || !(rows >= 1.0) || columns > INT_MAX || rows > INT_MAX) {
        throw ZlReprojectionImpossibleException(
            "the mosaic would be " + base::NumberText(columns, 17) + " x " +
            base::NumberText(rows, 17) + " cells; a grid has 1 to 2147483647 columns and rows");
    }
    const auto width = static_cast<uint32_t>(columns);
    const auto height = static_cast<uint32_t>(rows);
    layout.width = width;
    layout.height = height;
    geoTransform[0] = anchorX + firstColumn * cellX;
    geoTransform[1] = cellX;
    geoTransform[2] = 0.0;
    geoTransform[3] = anchorY - topRow * cellY;
    geoTransform[4] = 0.0;
    geoTransform[5] = -cellY;

    // Each member's window on the grid.
    layout.windows.assign(n, MosaicWindow());
    for (size_t i = 0; i < n; ++i) {
        MosaicWindow& p = layout.windows[i];
        const MosaicBounds& footprint = footprints[i];
        const MosaicMember& m = members[i];
        double x, y;
        sizeOf(i, x, y);
        // Meaningful only for a native member; for others the origin is in another system, and
        // onLattice is false through native[i] before these are looked at.
        const double column = cellsFrom(geoTransform[0], m.geoTransform[0], cellX);
        const double row = cellsFrom(m.geoTransform[3], geoTransform[3], cellY);
        // Sizes were compared without their signs, so the directions are tested here: a south-up
        // or rotated grid is resampled even if its cell size matches.
        const bool onLattice = native[i] && sameSize(x, cellX) && sameSize(y, cellY) &&
                               m.geoTransform[1] > 0 && m.geoTransform[5] < 0 &&
                               m.geoTransform[2] == 0 && m.geoTransform[4] == 0 && whole(column) &&
                               whole(row);
        p.resampled = !onLattice;
        if (onLattice) {
            p.column = std::llround(column);
            p.row = std::llround(row);
            p.columns = m.cells->width();
            p.rows = m.cells->height();
        } else {
            // Rounded outwards to cover the footprint: with cells of 30, edges 45 and 100 east of
            // the mosaic's corner lie at 1.5 and 3.33, giving columns 1 to 4, a window 3 wide.
            const double left =
                std::floor(cellsFrom(geoTransform[0], footprint.west, cellX) + kLatticeTolerance);
            const double right =
                std::ceil(cellsFrom(geoTransform[0], footprint.east, cellX) - kLatticeTolerance);
            const double top =
                std::floor(cellsFrom(footprint.north, geoTransform[3], cellY) + kLatticeTolerance);
            const double bottom =
                std::ceil(cellsFrom(footprint.south, geoTransform[3], cellY) - kLatticeTolerance);
            // Clamped to the mosaic, so that a window never starts before its first cell or
            // reaches past its last.
            p.column = static_cast<int64_t>(std::max(left, 0.0));
            p.row = static_cast<int64_t>(std::max(top, 0.0));
            p.columns = std::min<int64_t>(static_cast<int64_t>(right), width) - p.column;
            p.rows = std::min<int64_t>(static_cast<int64_t>(bottom), height) - p.row;
            if (p.columns < 1 || p.rows < 1) {
                throw MosaicMemberError(i, "it covers no cell of the mosaic");
            }
        }
    }
    return layout;
}

}  // namespace engine
