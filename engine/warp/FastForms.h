// The forms of the kernels' common case and the choice among them, for both builds of
// fastCells (FastCells.cpp, FastCellsAvx2.cpp): each build's Cells::run<form, weight, NX, NY>
// does the cells of one form with NX x NY taps, Cells::Bilinear and Cells::Cubic its weights.
#pragma once

#include <cstdint>

#include "engine/warp/Kernels.h"

namespace engine {

enum class FastForm { nearest, bilinear, cubic, widened };

// The taps of a form along one axis start this many cells after the cell of the position
// shifted by fastShift: nearest the cell holding the point, the others the cells around it.
constexpr int fastOffset(FastForm form, int taps) {
    return form == FastForm::cubic ? -1 : form == FastForm::widened ? -taps / 2 + 1 : 0;
}
constexpr double fastShift(FastForm form) {
    return form == FastForm::nearest ? 1e-10 : -0.5;
}

struct FastCells {
    const KernelSource& source;
    const KernelShape& kernel;
    const double* x;
    const double* y;
    const uint8_t* ok;
    int n;
    float* out;
    uint8_t* done;
};

namespace fast_forms {

template <class Cells, class Weight, int NX, int... NYs>
bool widenedOf(const FastCells& a) {
    return ((a.kernel.tapsY == NYs &&
             (Cells::template run<FastForm::widened, Weight, NX, NYs>(a), true)) ||
            ...);
}

// The widened kernels up to 8 taps on each axis (scales down to 1/4 for bilinear, 1/2 for
// cubic).
template <class Cells, class Weight>
bool widened(const FastCells& a) {
    const int x = a.kernel.tapsX;
    return (x == 2 && widenedOf<Cells, Weight, 2, 2, 4, 6, 8>(a)) ||
           (x == 4 && widenedOf<Cells, Weight, 4, 2, 4, 6, 8>(a)) ||
           (x == 6 && widenedOf<Cells, Weight, 6, 2, 4, 6, 8>(a)) ||
           (x == 8 && widenedOf<Cells, Weight, 8, 2, 4, 6, 8>(a));
}

}  // namespace fast_forms

// Runs the form of a.kernel; false when there is none for its taps.
template <class Cells>
bool runFastCells(const FastCells& a) {
    using Bilinear = typename Cells::Bilinear;
    switch (a.kernel.form) {
        case KernelShape::nearest:
            Cells::template run<FastForm::nearest, Bilinear, 1, 1>(a);
            return true;
        case KernelShape::bilinear:
            Cells::template run<FastForm::bilinear, Bilinear, 2, 2>(a);
            return true;
        case KernelShape::cubic:
            Cells::template run<FastForm::cubic, Bilinear, 4, 4>(a);
            return true;
        case KernelShape::widenedBilinear:
            return fast_forms::widened<Cells, Bilinear>(a);
        case KernelShape::widenedCubic:
            return fast_forms::widened<Cells, typename Cells::Cubic>(a);
    }
    return false;
}

}  // namespace engine
