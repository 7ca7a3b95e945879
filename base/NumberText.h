// A number as the program's texts give it: at most digits significant digits, no trailing
// zeros ("%.*g"): 30, 0.00030855366968, 1.5e+20. Pure; nothing can fail.
#pragma once

#include <string>

namespace base {

std::string NumberText(double value, int digits = 12);

}  // namespace base
