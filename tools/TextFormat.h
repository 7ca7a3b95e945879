// Small text helpers of the program's messages.
#pragma once

#include <string>

// Up to 12 significant digits, no trailing zeros: 500040, 30, 1234.5, 0.000277777777778.
std::string FormatNumber(double value);

// text with every occurrence of from replaced by to (text unchanged for an empty from).
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);
