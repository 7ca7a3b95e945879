#include "tools/base/TextFormat.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// One UTF-8 sequence at text[at]: its code point and length; false (length 1) for a byte
// that does not start a valid, shortest-form sequence.
bool decodeUtf8(const std::string& text, size_t at, char32_t& cp, size_t& length) {
    const unsigned char b = static_cast<unsigned char>(text[at]);
    length = 1;
    if (b < 0x80) {
        cp = b;
        return true;
    }
    size_t n = 0;
    if ((b & 0xE0) == 0xC0) {
        n = 2;
        cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3;
        cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4;
        cp = b & 0x07;
    } else {
        return false;
    }
    if (at + n > text.size()) return false;
    for (size_t i = 1; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[at + i]);
        if ((c & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    static const char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    length = n;
    return true;
}

struct Range {
    char32_t first;
    char32_t last;
};

// Zero-width: combining marks, zero-width spaces and joiners, variation selectors.
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}};

// East Asian wide and full-width (the main blocks), and emoji.
constexpr Range kWide[] = {{0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
                           {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
                           {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},
                           {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
                           {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};

template <size_t N>
bool inRanges(const Range (&ranges)[N], char32_t cp) {
    for (const Range& r : ranges) {
        if (cp >= r.first && cp <= r.last) return true;
    }
    return false;
}

size_t widthOf(char32_t cp) {
    if (inRanges(kZeroWidth, cp)) return 0;
    return inRanges(kWide, cp) ? 2 : 1;
}

}  // namespace

std::string FormatNumber(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.12g", value);
    return text;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string LowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string UpperCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string FormatMebibytes(std::uint64_t bytes) {
    const double mib = static_cast<double>(bytes) / 1048576.0;
    return FormatNumber(mib < 10 ? std::round(mib * 10) / 10 : std::round(mib)) + " MiB";
}

std::string SystemErrorText(int error) {
    // strerror_r (GNU form, returning the text) rather than strerror, which is not safe on
    // several threads at once.
    char buffer[256];
    std::string text = ::strerror_r(error, buffer, sizeof buffer);
    if (text.size() > 1 && std::islower(static_cast<unsigned char>(text[1]))) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

size_t DisplayWidth(const std::string& text) {
    size_t width = 0;
    for (size_t at = 0; at < text.size();) {
        char32_t cp = 0;
        size_t length = 1;
        width += decodeUtf8(text, at, cp, length) ? widthOf(cp) : 1;
        at += length;
    }
    return width;
}

std::string PadToWidth(const std::string& text, size_t width) {
    const size_t has = DisplayWidth(text);
    return has >= width ? text : text + std::string(width - has, ' ');
}

std::string FitToWidth(const std::string& text, size_t width) {
    if (DisplayWidth(text) <= width) return text;
    if (width < 3) return std::string(width, '.');
    std::string out;
    size_t used = 0;
    for (size_t at = 0; at < text.size();) {
        char32_t cp = 0;
        size_t length = 1;
        const size_t w = decodeUtf8(text, at, cp, length) ? widthOf(cp) : 1;
        if (used + w > width - 3) break;
        out.append(text, at, length);
        used += w;
        at += length;
    }
    return out + "...";
}
