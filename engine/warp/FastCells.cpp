// The kernels' common case without a test per cell: a cell whose taps all lie in the window on
// valid cells, for the machine's baseline. FastCellsAvx2.cpp does the same with AVX2, four cells
// at a time, with the same operations in the same order: both give the same bytes.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/warp/Kernels.h"

namespace engine {
namespace baseline {

namespace {

constexpr double kGeneralEmpty = 1e-6;
constexpr double kUnitLow = 0.99999;
constexpr double kUnitHigh = 1.00001;

inline bool valid(float v, float noData) {
    return (v == v) & (v != noData);
}

inline double bilinearWeight(double t) {
    return std::max(0.0, 1.0 - std::fabs(t));
}

// Keys' cubic convolution with a = -0.5 at distance t, without branches.
inline double cubicWeight(double t) {
    const double a = std::fabs(t);
    const double t2 = t * t;
    const double inner = t2 * (1.5 * a - 2.5) + 1.0;
    const double outer = t2 * (-0.5 * a + 2.5) - 4.0 * a + 2.0;
    return a <= 1.0 ? inner : (a <= 2.0 ? outer : 0.0);
}

inline void cubicWeights(double f, double w[4]) {
    const double half = 0.5 * f;
    const double three = 3.0 * f;
    const double halfSquare = half * f;
    w[0] = half * (-1.0 + f * (2.0 - f));
    w[1] = 1.0 + halfSquare * (-5.0 + three);
    w[2] = half * (1.0 + f * (4.0 - three));
    w[3] = halfSquare * (-1.0 + f);
}

// A position's first tap along one axis (the cell at the position plus shift, then offset more),
// and whether all N taps from it lie in [first, last];
// the tap is clamped there so that a cell that is not taken still reads inside the window.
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

enum class Form { nearest, bilinear, cubic, widened };

template <Form F, class Weight, int NX, int NY>
void cells(const KernelSource& s, const FastKernel& k, const double* x, const double* y,
           const uint8_t* ok, int n, float* out, uint8_t* done) {
    constexpr int iMin = F == Form::cubic ? -1 : F == Form::widened ? -NX / 2 + 1 : 0;
    constexpr int jMin = F == Form::cubic ? -1 : F == Form::widened ? -NY / 2 + 1 : 0;
    // nearest takes the cell holding the point, the others the cells around it.
    constexpr double shift = F == Form::nearest ? 1e-10 : -0.5;
    const float* const base = s.cells;
    const ptrdiff_t stride = s.stride;
    const float noData = s.noData;
    for (int i = 0; i < n; ++i) {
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
        if constexpr (F == Form::nearest) {
            // A point a hair left of or above the grid is outside, though its cell is not.
            value = v[0][0];
            made = (x[i] >= 0.0) & (y[i] >= 0.0);
        } else if constexpr (F == Form::bilinear) {
            value = (v[0][0] * (1.0 - fx) + v[0][1] * fx) * (1.0 - fy) +
                    (v[1][0] * (1.0 - fx) + v[1][1] * fx) * fy;
        } else if constexpr (F == Form::cubic) {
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
        const bool fast = (ok[i] != 0) & insideX & insideY & all & made & (result != noData);
        out[i] = fast ? result : noData;
        done[i] = fast;
    }
}

struct BilinearWeight {
    static double at(double t) { return bilinearWeight(t); }
};
struct CubicWeight {
    static double at(double t) { return cubicWeight(t); }
};

template <class Weight, int NX, int NY>
bool widenedIf(const KernelSource& s, const FastKernel& k, const double* x, const double* y,
               const uint8_t* ok, int n, float* out, uint8_t* done) {
    if (k.tapsX != NX || k.tapsY != NY) return false;
    cells<Form::widened, Weight, NX, NY>(s, k, x, y, ok, n, out, done);
    return true;
}

template <class Weight>
bool widened(const KernelSource& s, const FastKernel& k, const double* x, const double* y,
             const uint8_t* ok, int n, float* out, uint8_t* done) {
#define ENGINE_WARP_TAPS(NX)                                      \
    widenedIf<Weight, NX, 2>(s, k, x, y, ok, n, out, done) ||     \
        widenedIf<Weight, NX, 4>(s, k, x, y, ok, n, out, done) || \
        widenedIf<Weight, NX, 6>(s, k, x, y, ok, n, out, done) || \
        widenedIf<Weight, NX, 8>(s, k, x, y, ok, n, out, done)
    return ENGINE_WARP_TAPS(2) || ENGINE_WARP_TAPS(4) || ENGINE_WARP_TAPS(6) || ENGINE_WARP_TAPS(8);
#undef ENGINE_WARP_TAPS
}

}  // namespace

bool fastCells(const KernelSource& s, const FastKernel& k, const double* x, const double* y,
               const uint8_t* ok, int n, float* out, uint8_t* done) {
    if (!s.cells || s.lastColumn - s.firstColumn + 1 < k.tapsX ||
        s.lastRow - s.firstRow + 1 < k.tapsY) {
        return false;
    }
    switch (k.form) {
        case FastKernel::nearest:
            cells<Form::nearest, BilinearWeight, 1, 1>(s, k, x, y, ok, n, out, done);
            return true;
        case FastKernel::bilinear:
            cells<Form::bilinear, BilinearWeight, 2, 2>(s, k, x, y, ok, n, out, done);
            return true;
        case FastKernel::cubic:
            cells<Form::cubic, BilinearWeight, 4, 4>(s, k, x, y, ok, n, out, done);
            return true;
        case FastKernel::widenedBilinear:
            return widened<BilinearWeight>(s, k, x, y, ok, n, out, done);
        case FastKernel::widenedCubic:
            return widened<CubicWeight>(s, k, x, y, ok, n, out, done);
    }
    return false;
}

}  // namespace baseline
}  // namespace engine
