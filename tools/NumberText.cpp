/*
 * The fixed buffer holds any "%.12g" result, even "-1.23456789012e-308", with room to spare.
 */
#include "tools/NumberText.h"

#include <cstdio>

std::string FormatNumber(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}
