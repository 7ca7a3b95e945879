// Numbers as people read them in the program's texts.
#pragma once

#include <string>

// Up to 12 significant digits, no trailing zeros: 500040, 30, 1234.5, 0.000277777777778.
std::string FormatNumber(double value);
