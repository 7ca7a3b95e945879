/*
 * Turns rows of source positions into resampled cell values. resampleRow chooses a build of
 * fastCells and feeds it the row in batches; the cells it leaves go one by one through
 * resampleCells, with the kernel that kernelShape settled on. resampleCells first makes sure that
 * the position lies in the grid and on a valid cell, so the kernels only deal with missing
 * neighbours: cubic falls back to bilinear, while bilinear and the widened kernels average what is
 * there. KernelSource has cut the window to the grid beforehand, and the kernels rely on that for
 * their bounds.
 */
#include "engine/warp/Kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/warp/Weights.h"

namespace engine {

namespace {

// The widest kernel kept on the stack: cubic (radius 2) at a scale of 1/64.
constexpr int kMaxTaps = 256;

// Reads the window by the grid's own column and row numbers. It keeps a reference, so the
// KernelSource must outlive it.
class Reader {
public:
    explicit Reader(const KernelSource& s) : s_(s) {}
    // The bounds are inclusive. An empty source has last = -1, so nothing is inside it.
    bool inside(int c, int r) const {
        return c >= s_.firstColumn && c <= s_.lastColumn && r >= s_.firstRow && r <= s_.lastRow;
    }
    // Does not check its arguments: call inside first. With firstColumn 10, firstRow 5 and stride
    // 100, cell (12, 7) is at 2 * 100 + 2 = 202.
    const float* at(int c, int r) const {
        return s_.cells + (r - s_.firstRow) * s_.stride + (c - s_.firstColumn);
    }
    bool valid(float v) const { return engine::valid(v, s_.noData); }
    const KernelSource& source() const { return s_; }

private:
    const KernelSource& s_;
};

// gdalwarp's four-sample bilinear: false when void.
inline bool bilinear(const Reader& s, double x, double y, double& value) {
    // Cell centres lie at halves, so this is the last cell whose centre is not beyond the point: x
    // = 3.2 gives ix = 2 and fx = 0.7.
    int ix = static_cast<int>(std::floor(x - 0.5));
    int iy = static_cast<int>(std::floor(y - 0.5));
    double fx = x - 0.5 - ix;
    double fy = y - 0.5 - iy;
    // The window is a rectangle, so two opposite corners inside mean all four cells are. With all
    // of them valid the weights total 1 and no division is needed.
    if (s.inside(ix, iy) && s.inside(ix + 1, iy + 1)) {
        const float* p = s.at(ix, iy);
        const ptrdiff_t next = s.source().stride;
        const float a = p[0], b = p[1], c = p[next], d = p[next + 1];
        if (s.valid(a) && s.valid(b) && s.valid(c) && s.valid(d)) {
            value = (a * (1.0 - fx) + b * fx) * (1.0 - fy) + (c * (1.0 - fx) + d * fx) * fy;
            return true;
        }
    }
    // Within the first half cell the first cell alone, as gdalwarp takes it.
    if (ix == -1) {
        // For x = 0.2, ix is -1 and fx 0.7; moved to column 0 with fx = 0, that column takes the
        // whole weight and column 1 none.
        ix = 0;
        fx = 0.0;
    }
    if (iy == -1) {
        iy = 0;
        fy = 0.0;
    }
    double sum = 0.0;
    double weight = 0.0;
    for (int j = 0; j < 2; ++j) {
        const double wy = j ? fy : 1.0 - fy;
        for (int i = 0; i < 2; ++i) {
            // A missing or void cell gives neither value nor weight, and the division at the end
            // makes up for it: midway between four cells, one of them void, the weight is 0.75.
            if (!s.inside(ix + i, iy + j)) continue;
            const float v = *s.at(ix + i, iy + j);
            if (!s.valid(v)) continue;
            const double w = (i ? fx : 1.0 - fx) * wy;
            sum += v * w;
            weight += w;
        }
    }
    // Tested before the division, so that a point resting on practically nothing becomes void.
    if (weight < kBilinearEmpty) return false;
    value = weight == 1.0 ? sum : sum / weight;
    return true;
}

// gdalwarp's four-sample cubic: bilinear near the edges and where a cell of the 4 × 4 is void.
inline bool cubic(const Reader& s, double x, double y, double& value) {
    // Truncation gives 0, not -1, for x below 0.5. Either way ix - 1 is outside the grid, and
    // bilinear, which uses floor, takes over.
    const int ix = static_cast<int>(x - 0.5);
    const int iy = static_cast<int>(y - 0.5);
    if (!s.inside(ix - 1, iy - 1) || !s.inside(ix + 2, iy + 2)) return bilinear(s, x, y, value);
    double wx[4], wy[4];
    cubicWeights(x - 0.5 - ix, wx);
    cubicWeights(y - 0.5 - iy, wy);
    const ptrdiff_t next = s.source().stride;
    const float* p = s.at(ix - 1, iy - 1);
    double rows[4];
    for (int j = 0; j < 4; ++j, p += next) {
        // A void found in a later row throws away the rows already summed, and the whole point
        // starts again in bilinear.
        if (!s.valid(p[0]) || !s.valid(p[1]) || !s.valid(p[2]) || !s.valid(p[3])) {
            return bilinear(s, x, y, value);
        }
        rows[j] = wx[0] * p[0] + wx[1] * p[1] + wx[2] * p[2] + wx[3] * p[3];
    }
    value = wy[0] * rows[0] + wy[1] * rows[1] + wy[2] * rows[2] + wy[3] * rows[3];
    return true;
}

// gdalwarp's general kernel, widened by the scales below 1.
template <class Weight>
inline bool widened(const Reader& s, const KernelShape& k, double x, double y, double& value) {
    const int ix = static_cast<int>(std::floor(x - 0.5));
    const int iy = static_cast<int>(std::floor(y - 0.5));
    const double dx = x - 0.5 - ix;
    const double dy = y - 0.5 - iy;
    const KernelSource& src = s.source();
    const int reachX = k.tapsX / 2;
    const int reachY = k.tapsY / 2;
    // Unclipped, the taps run from -reach + 1 to reach: -1 to 2 for 4 taps. At ix = 0 in a window
    // that starts at column 0, the first is cut to 0.
    const int iMin = std::max(-reachX + 1, src.firstColumn - ix);
    const int iMax = std::min(reachX, src.lastColumn - ix);
    const int jMin = std::max(-reachY + 1, src.firstRow - iy);
    const int jMax = std::min(reachY, src.lastRow - iy);
    if (iMin > iMax || jMin > jMax) return false;
    const int nx = iMax - iMin + 1;
    const int ny = jMax - jMin + 1;
    // kernelShape caps the taps at kMaxTaps and clipping only lowers them, so nx and ny fit.
    double wx[kMaxTaps];
    double wy[kMaxTaps];
    for (int i = 0; i < nx; ++i)
        wx[i] = Weight::at((i + iMin - dx) * k.scaleX);
    for (int j = 0; j < ny; ++j)
        wy[j] = Weight::at((j + jMin - dy) * k.scaleY);
    const float* p = s.at(ix + iMin, iy + jMin);
    const ptrdiff_t next = src.stride;
    bool all = true;
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i)
            all &= s.valid(p[j * next + i]);
    }
    double sum = 0.0;
    double weight = 0.0;
    if (all) {
        // The same sums as below, without the tests.
        double rowWeight = 0.0;
        for (int i = 0; i < nx; ++i)
            rowWeight += wx[i];
        for (int j = 0; j < ny; ++j, p += next) {
            double rowSum = 0.0;
            for (int i = 0; i < nx; ++i)
                rowSum += p[i] * wx[i];
            sum += rowSum * wy[j];
            weight += rowWeight * wy[j];
        }
    } else {
        for (int j = 0; j < ny; ++j, p += next) {
            double rowSum = 0.0;
            double rowWeight = 0.0;
            for (int i = 0; i < nx; ++i) {
                // The row's weight leaves out void cells, so it differs from row to row and is
                // summed anew each time.
                if (!s.valid(p[i])) continue;
                rowSum += p[i] * wx[i];
                rowWeight += wx[i];
            }
            sum += rowSum * wy[j];
            weight += rowWeight * wy[j];
        }
    }
    if (weight < kGeneralEmpty) return false;
    // Widened weights total well above 1, and clipped or skipped taps lower the total. A total
    // within [kUnitLow, kUnitHigh] counts as 1 and the sum stays undivided; the fast forms follow
    // the same rule, which the two paths need to agree.
    value = (weight < kUnitLow || weight > kUnitHigh) ? sum / weight : sum;
    return true;
}

// The kernels as the row loop calls them.
struct Nearest {
    // Leaves the value alone: resampleCells has already set it to the cell that holds the point.
    bool operator()(const Reader&, double, double, double&) const { return true; }
};
struct Bilinear {
    bool operator()(const Reader& s, double x, double y, double& v) const {
        return bilinear(s, x, y, v);
    }
};
struct Cubic {
    bool operator()(const Reader& s, double x, double y, double& v) const {
        return cubic(s, x, y, v);
    }
};
template <class Weight>
struct WidenedKernel {
    // Carried along because taps and scales are known only at run time; the other kernels are
    // fixed.
    KernelShape k;
    bool operator()(const Reader& s, double x, double y, double& v) const {
        return widened<Weight>(s, k, x, y, v);
    }
};

// Cells the fast path did not do (done null: none), one by one.
template <class Kernel>
void resampleCells(const Reader& s, const Kernel& kernel, const double* x, const double* y,
                   const uint8_t* ok, int n, float* out, const uint8_t* done) {
    const KernelSource& source = s.source();
    const float noData = source.noData;
    for (int i = 0; i < n; ++i) {
        // The fast path has already written this cell's final value.
        if (done && done[i]) continue;
        const double px = x[i];
        const double py = y[i];
        out[i] = noData;
        // Outside the source grid (NaN included), or in a void cell: void.
        if (!ok[i] || !(px >= 0.0 && py >= 0.0 && px + kCellNudge < source.width &&
                        py + kCellNudge < source.height)) {
            // The range test is written as a negated "inside", so a NaN position, which fails
            // every comparison, ends here before it could reach the integer casts.
            continue;
        }
        // The same nudged sum as in the test above, so cx stays below the grid's width.
        const int cx = static_cast<int>(px + kCellNudge);
        const int cy = static_cast<int>(py + kCellNudge);
        // The window may cover only part of the grid, so a cell of the grid can still be missing
        // here.
        if (!s.inside(cx, cy)) continue;
        const float own = *s.at(cx, cy);
        if (!s.valid(own)) continue;
        // Starts from the point's own cell, which is the whole result for Nearest.
        double value = own;
        if (!kernel(s, px, py, value)) continue;
        float v = static_cast<float>(value);
        // A value must not read as void.
        if (v == noData) v = std::nextafter(v, std::numeric_limits<float>::infinity());
        // The step above is the smallest a float can make: with a no-data value of 0, a result of
        // 0 becomes the least positive float.
        out[i] = v;
    }
}

}  // namespace

KernelSource::KernelSource(const SourceCells& c, const WarpSettings& s)
    : cells(c.cells),
      stride(c.stride),
      firstColumn(c.window.column),
      firstRow(c.window.row),
      lastColumn(c.window.column + c.window.width - 1),
      lastRow(c.window.row + c.window.height - 1),
      width(s.sourceWidth),
      height(s.sourceHeight),
      noData(s.noData) {
    // Only the grid's own cells exist.
    if (firstColumn < 0 || firstRow < 0) {
        // A window that starts at column -3 has its pointer moved 3 cells on and its first column
        // set to 0. The pointer goes first, because it needs the old negative values.
        cells += std::max(0, -firstRow) * stride + std::max(0, -firstColumn);
        firstColumn = std::max(0, firstColumn);
        firstRow = std::max(0, firstRow);
    }
    // A window wholly beyond the grid ends with last below first, which Reader::inside rejects for
    // every cell.
    lastColumn = std::min(lastColumn, s.sourceWidth - 1);
    lastRow = std::min(lastRow, s.sourceHeight - 1);
}

// A source without cells: fastCells refuses the null pointer and inside is false everywhere, so
// each output becomes void.
KernelSource::KernelSource(const WarpSettings& s)
    : cells(nullptr),
      stride(0),
      firstColumn(0),
      firstRow(0),
      lastColumn(-1),
      lastRow(-1),
      width(s.sourceWidth),
      height(s.sourceHeight),
      noData(s.noData) {}

KernelShape kernelShape(const WarpSettings& s) {
    const int radius = s.resampling == Resampling::cubic      ? 2
                       : s.resampling == Resampling::bilinear ? 1
                                                              : 0;
    // One axis below the threshold is enough to put both on the widened form.
    const bool wide = s.resampling != Resampling::nearest &&
                      (s.scaleX < kWideningScale || s.scaleY < kWideningScale);
    const auto taps = [&](double scale) {
        if (!wide || scale >= 1.0) return 2 * radius;
        // The radius grows by 1 / scale, rounded up: bilinear at 0.3 gives ceil(3.33) = 4, so 8
        // taps; cubic gives ceil(6.67) = 7, so 14. The cap is applied before the cast, so a tiny
        // scale cannot overflow the int.
        return 2 * static_cast<int>(std::min(std::ceil(radius / scale), kMaxTaps / 2.0));
    };
    // Scales stop at 1, so enlarging never makes the kernel narrower than its own radius.
    KernelShape k{KernelShape::nearest, taps(s.scaleX), taps(s.scaleY), std::min(s.scaleX, 1.0),
                  std::min(s.scaleY, 1.0)};
    if (wide) {
        k.form = s.resampling == Resampling::cubic ? KernelShape::widenedCubic
                                                   : KernelShape::widenedBilinear;
    } else if (s.resampling == Resampling::bilinear) {
        k.form = KernelShape::bilinear;
    } else if (s.resampling == Resampling::cubic) {
        k.form = KernelShape::cubic;
    }
    return k;
}

void resampleRow(const KernelSource& source, const WarpSettings& settings, const double* x,
                 const double* y, const uint8_t* ok, int n, float* out, Isa isa) {
    using Fast = bool (*)(const KernelSource&, const KernelShape&, const double*, const double*,
                          const uint8_t*, int, float*, uint8_t*);
    // The processor is asked once per process. Passing Isa::avx2 skips that question, so the
    // caller must know that the machine has it.
    static const Fast best = __builtin_cpu_supports("avx2") ? avx2::fastCells : baseline::fastCells;
    const Fast fast = isa == Isa::baseline ? baseline::fastCells
                      : isa == Isa::avx2   ? avx2::fastCells
                                           : best;
    const Reader s(source);
    const KernelShape k = kernelShape(settings);
    // Batches keep the done flags in a small stack array however long the row: n = 600 runs as
    // 256, 256 and 88.
    constexpr int kBatch = 256;
    uint8_t done[kBatch];
    for (int from = 0; from < n; from += kBatch) {
        const int m = std::min(kBatch, n - from);
        const double* bx = x + from;
        const double* by = y + from;
        const uint8_t* bok = ok + from;
        float* bout = out + from;
        // When fast returns false, done was never filled; the null pointer then makes
        // resampleCells do the whole batch.
        const uint8_t* rest = fast(source, k, bx, by, bok, m, bout, done) ? done : nullptr;
        // Chosen once per batch, so the loop over cells is compiled for one kernel and does not
        // choose again per cell.
        switch (k.form) {
            case KernelShape::widenedCubic:
                resampleCells(s, WidenedKernel<CubicWeight>{k}, bx, by, bok, m, bout, rest);
                break;
            case KernelShape::widenedBilinear:
                resampleCells(s, WidenedKernel<BilinearWeight>{k}, bx, by, bok, m, bout, rest);
                break;
            case KernelShape::cubic:
                resampleCells(s, Cubic{}, bx, by, bok, m, bout, rest);
                break;
            case KernelShape::bilinear:
                resampleCells(s, Bilinear{}, bx, by, bok, m, bout, rest);
                break;
            case KernelShape::nearest:
                resampleCells(s, Nearest{}, bx, by, bok, m, bout, rest);
                break;
        }
    }
}

}  // namespace engine
