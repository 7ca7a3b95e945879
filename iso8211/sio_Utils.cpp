#include "iso8211/sio_Utils.h"

#include <charconv>
#include <cstring>

namespace {

// Covers space and the range from tab to carriage return, whatever the locale.
bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

namespace sio_Utils {

int32_t getLong(const char* buf, int32_t startpos, int32_t length) {
    if (length <= 0) return 0;
    const char* p = buf + startpos;
    const char* end = static_cast<const char*>(std::memchr(p, '\0', length));
    if (end == nullptr) end = p + length;

    while (p != end && isSpace(*p))
        ++p;
    // from_chars accepts a leading '-' but not a '+', so the plus is stepped over here: " +42"
    // gives 42.
    if (p != end && *p == '+') {
        ++p;
        // A "+" must be followed by a digit; from_chars would otherwise accept "+-5".
        if (p == end || *p < '0' || *p > '9') return 0;
    }
    int32_t value = 0;
    // No digits, or a number that does not fit in 32 bits, give 0.
    if (std::from_chars(p, end, value).ec != std::errc()) return 0;
    return value;
}

std::string getString(const char* buf, int32_t startpos, int32_t length) {
    if (length <= 0) return std::string();
    const char* p = buf + startpos;
    const char* nul = static_cast<const char*>(std::memchr(p, '\0', length));
    return std::string(p, nul != nullptr ? nul - p : length);
}

}  // namespace sio_Utils
