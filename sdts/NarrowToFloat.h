// A double narrowed to float as the cell readers narrow cell values.
#pragma once

namespace sdts {

// To nearest, and beyond the float range to the infinity of its sign, where a plain
// conversion is undefined; NaN stays NaN.
float NarrowToFloat(double v);

}  // namespace sdts
