/*
 * Formats numbers and substitutes text for messages; the functions share no state.
 */
#include "tools/TextFormat.h"

#include <cstdio>

std::string FormatNumber(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // An empty from matches at every position, so the loop would never end.
    if (from.empty()) return text;
    // Searching resumes behind the inserted text, so replacing "a" by "aa" ends.
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}
