// The kernels' common case without a test per cell: a cell whose taps all lie in the window on
// valid cells, for the machine's baseline. FastCellsAvx2.cpp does the same with AVX2, four cells
// at a time, with the same operations in the same order: both give the same bytes.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/warp/FastForms.h"
#include "engine/warp/Kernels.h"
#include "engine/warp/Weights.h"

namespace engine {
namespace baseline {

namespace {

// A position's first tap along one axis (the cell at the position plus shift, then offset
// more), and whether all N taps from it lie in [first, last]; the tap is clamped there so that
// a cell that is not taken still reads inside the window.
template <int N>
inline ptrdiff_t firstTap(double p, double shift, int offset, int first, int last, bool& inside,
                          double& fraction) {
    const double bounded = (p >= -8.0 && p <= last + 8.0) ? p : -8.0;
    const double base = std::floor(bounded + shift);
    fraction = bounded + shift - base;
    const int tap = static_cast<int>(base) + offset;
    inside = (tap >= first) & (tap + N - 1 <= last);
    return std::min(std::max(tap, first), last - (N - 1));
}

struct Cells {
    using Bilinear = BilinearWeight;
    using Cubic = CubicWeight;

    template <FastForm F, class Weight, int NX, int NY>
    static void run(const FastCells& a);
};

template <FastForm F, class Weight, int NX, int NY>
void Cells::run(const FastCells& a) {
    constexpr int iMin = fastOffset(F, NX);
    constexpr int jMin = fastOffset(F, NY);
    constexpr double shift = fastShift(F);
    const KernelSource& s = a.source;
    const KernelShape& k = a.kernel;
    const double* const x = a.x;
    const double* const y = a.y;
    const float* const base = s.cells;
    const ptrdiff_t stride = s.stride;
    const float noData = s.noData;
    for (int i = 0; i < a.n; ++i) {
        bool insideX, insideY;
        double fx, fy;
        const ptrdiff_t c =
            firstTap<NX>(x[i], shift, iMin, s.firstColumn, s.lastColumn, insideX, fx);
        const ptrdiff_t r = firstTap<NY>(y[i], shift, jMin, s.firstRow, s.lastRow, insideY, fy);
        const float* p = base + (r - s.firstRow) * stride + (c - s.firstColumn);
        double v[NY][NX];
        bool all = true;
        for (int j = 0; j < NY; ++j) {
            for (int t = 0; t < NX; ++t) {
                const float cell = p[j * stride + t];
                all &= valid(cell, noData);
                v[j][t] = cell;
            }
        }
        double value;
        bool made = true;
        if constexpr (F == FastForm::nearest) {
            // A point a hair left of or above the grid is outside, though its cell is not.
            value = v[0][0];
            made = (x[i] >= 0.0) & (y[i] >= 0.0);
        } else if constexpr (F == FastForm::bilinear) {
            value = (v[0][0] * (1.0 - fx) + v[0][1] * fx) * (1.0 - fy) +
                    (v[1][0] * (1.0 - fx) + v[1][1] * fx) * fy;
        } else if constexpr (F == FastForm::cubic) {
            double wx[4], wy[4];
            cubicWeights(fx, wx);
            cubicWeights(fy, wy);
            double rows[4];
            for (int j = 0; j < 4; ++j) {
                rows[j] = wx[0] * v[j][0] + wx[1] * v[j][1] + wx[2] * v[j][2] + wx[3] * v[j][3];
            }
            value = wy[0] * rows[0] + wy[1] * rows[1] + wy[2] * rows[2] + wy[3] * rows[3];
        } else {
            double wx[NX], wy[NY];
            for (int t = 0; t < NX; ++t)
                wx[t] = Weight::at((t + iMin - fx) * k.scaleX);
            for (int j = 0; j < NY; ++j)
                wy[j] = Weight::at((j + jMin - fy) * k.scaleY);
            double rowWeight = 0.0;
            for (int t = 0; t < NX; ++t)
                rowWeight += wx[t];
            double sum = 0.0;
            double weight = 0.0;
            for (int j = 0; j < NY; ++j) {
                double rowSum = 0.0;
                for (int t = 0; t < NX; ++t)
                    rowSum += v[j][t] * wx[t];
                sum += rowSum * wy[j];
                weight += rowWeight * wy[j];
            }
            made = weight >= kGeneralEmpty;
            value = (weight < kUnitLow || weight > kUnitHigh) ? sum / weight : sum;
        }
        const float result = static_cast<float>(value);
        // A value equal to the no-data value is left to the general path, which moves it.
        const bool fast = (a.ok[i] != 0) & insideX & insideY & all & made & (result != noData);
        a.out[i] = fast ? result : noData;
        a.done[i] = fast;
    }
}

}  // namespace

bool fastCells(const KernelSource& s, const KernelShape& k, const double* x, const double* y,
               const uint8_t* ok, int n, float* out, uint8_t* done) {
    if (!s.cells || s.lastColumn - s.firstColumn + 1 < k.tapsX ||
        s.lastRow - s.firstRow + 1 < k.tapsY) {
        return false;
    }
    return runFastCells<Cells>({s, k, x, y, ok, n, out, done});
}

}  // namespace baseline
}  // namespace engine
