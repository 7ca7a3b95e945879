// gdalwarp's rules for one cell, as the kernels apply them: the weights, what counts as void,
// the thresholds. Shared by the general path (Kernels.cpp) and the common case's baseline build
// (FastCells.cpp), whose AVX2 build does the same arithmetic on vectors.
#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

// gdalwarp truncates a position to its cell after this nudge, so that a position a hair below a
// cell's edge counts in that cell.
constexpr double kCellNudge = 1e-10;
// Below this scale on either axis, bilinear and cubic widen (gdalwarp's switch from its
// four-sample formulas to its general kernel).
constexpr double kWideningScale = 0.95;
// The sums of weights below which a cell is void: gdalwarp's for its four-sample bilinear and
// for its general kernel; and the band around 1 within which the general kernel's sum is taken
// as 1.
constexpr double kBilinearEmpty = 1e-5;
constexpr double kGeneralEmpty = 1e-6;
constexpr double kUnitLow = 0.99999;
constexpr double kUnitHigh = 1.00001;

// A source cell that holds a value: neither the no-data value nor NaN.
inline bool valid(float v, float noData) {
    return (v == v) & (v != noData);
}

struct BilinearWeight {
    static double at(double t) { return std::max(0.0, 1.0 - std::fabs(t)); }
};

// Keys' cubic convolution with a = -0.5 at distance t (GDAL's GWKCubic).
struct CubicWeight {
    static double at(double t) {
        const double a = std::fabs(t);
        const double t2 = t * t;
        const double inner = t2 * (1.5 * a - 2.5) + 1.0;
        const double outer = t2 * (-0.5 * a + 2.5) - 4.0 * a + 2.0;
        return a <= 1.0 ? inner : (a <= 2.0 ? outer : 0.0);
    }
};

// The four weights of cubic convolution at fraction f, as GDAL computes them for its
// four-sample cubic.
inline void cubicWeights(double f, double w[4]) {
    const double half = 0.5 * f;
    const double three = 3.0 * f;
    const double halfSquare = half * f;
    w[0] = half * (-1.0 + f * (2.0 - f));
    w[1] = 1.0 + halfSquare * (-5.0 + three);
    w[2] = half * (1.0 + f * (4.0 - three));
    w[3] = halfSquare * (-1.0 + f);
}

}  // namespace engine
