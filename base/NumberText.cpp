/*
 * Formats a double in printf's general form through a stack buffer.
 */
#include "base/NumberText.h"

#include <cstdio>

namespace base {

std::string NumberText(double value, int digits) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

}  // namespace base
