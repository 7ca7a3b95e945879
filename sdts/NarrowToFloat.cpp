#include "sdts/NarrowToFloat.h"

#include <cfloat>
#include <cmath>
#include <limits>

float sdts::NarrowToFloat(double v) {
    if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
    if (std::fabs(v) <= FLT_MAX) return static_cast<float>(v);
    // Beyond FLT_MAX: round to nearest still gives FLT_MAX below half a unit past it.
    const double halfUnit = std::ldexp(1.0, 103);
    const float magnitude =
        std::fabs(v) < FLT_MAX + halfUnit ? FLT_MAX : std::numeric_limits<float>::infinity();
    return v < 0 ? -magnitude : magnitude;
}
