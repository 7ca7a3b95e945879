/*
 * Turns numbers, sizes, system errors and outside text into what messages and tables show. The
 * escaping and the width functions share one walk over UTF-8, forEachCharacter, so they agree on
 * where a character starts and how a broken byte counts. Padding and cutting build on the same
 * column widths. Nothing is kept between calls.
 */
#include "tools/base/TextFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <utf8.h>
#include <utf8proc.h>
#include "base/NumberText.h"

namespace {

// Calls visit(codePoint, first, length) for each character of text in order; a byte that is not
// part of valid UTF-8 comes alone, with codePoint -1.
template <class Visit>
void forEachCharacter(const std::string& text, Visit visit) {
    auto it = text.begin();
    while (it != text.end()) {
        // Everything before bad has been validated, which unchecked::next relies on. After a bad
        // byte the check starts again one byte on: 'a', 0xFF, 'b' gives visits at 0, 1 and 2, the
        // middle one with -1.
        const auto bad = utf8::find_invalid(it, text.end());
        while (it != bad) {
            const auto first = it;
            const auto cp = static_cast<int32_t>(utf8::unchecked::next(it));
            visit(cp, first - text.begin(), static_cast<size_t>(it - first));
        }
        if (bad == text.end()) break;
        visit(-1, bad - text.begin(), size_t{1});
        it = bad + 1;
    }
}

// The columns one character takes (utf8proc's East Asian widths; 0 for combining marks and
// other zero-width characters); a byte that is not UTF-8 takes one.
size_t widthOf(int32_t cp) {
    return cp < 0 ? 1 : static_cast<size_t>(std::max(0, utf8proc_charwidth(cp)));
}

void appendHex(std::string& out, unsigned char byte) {
    static const char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

}  // namespace

std::string FormatNumber(double value) {
    return base::NumberText(value);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    // The search goes on behind the inserted text, so a replacement that contains from is not
    // replaced again: "a" to "aa" turns "aba" into "aabaa" and ends.
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string LowerCase(std::string text) {
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
    // which bytes above 0x7F become where char is signed.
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
    // The limit is tested before rounding, so 9.96 still takes the one-decimal branch and shows as
    // "10 MiB". A small size can show as "0 MiB".
    return FormatNumber(mib < 10 ? std::round(mib * 10) / 10 : std::round(mib)) + " MiB";
}

void FormatMebibytesApart(std::uint64_t a, std::uint64_t b, std::string& aText,
                          std::string& bText) {
    aText = FormatMebibytes(a);
    bText = FormatMebibytes(b);
    // Tries two, then three decimals, and stops once the texts differ; equal sizes skip it.
    // 1048576 and 1048577 bytes both stay "1.000 MiB", so the exact byte counts below are used.
    for (int decimals = 2; a != b && aText == bText && decimals <= 3; ++decimals) {
        char text[2][48];
        std::snprintf(text[0], sizeof text[0], "%.*f MiB", decimals, a / 1048576.0);
        std::snprintf(text[1], sizeof text[1], "%.*f MiB", decimals, b / 1048576.0);
        aText = text[0];
        bText = text[1];
    }
    if (a != b && aText == bText) {
        aText = std::to_string(a) + " bytes";
        bText = std::to_string(b) + " bytes";
    }
}

std::string SystemErrorText(int error) {
    // strerror_r (GNU form, returning the text) rather than strerror, which is not safe on
    // several threads at once.
    char buffer[256];
    // The returned pointer is used because the GNU form may leave buffer untouched and return a
    // fixed string.
    std::string text = ::strerror_r(error, buffer, sizeof buffer);
    // A lower-case second letter marks an ordinary word: "Permission" is lowered, "I/O" is not.
    if (text.size() > 1 && std::islower(static_cast<unsigned char>(text[1]))) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

std::string ShownText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    forEachCharacter(text, [&](int32_t cp, size_t at, size_t length) {
        switch (cp) {
            case '\\':
                out += "\\\\";
                return;
            case '\n':
                out += "\\n";
                return;
            case '\r':
                out += "\\r";
                return;
            case '\t':
                out += "\\t";
                return;
        }
        // C0 controls (ESC, BEL, ...), DEL, the C1 controls (U+0080..U+009F, which some
        // terminals obey as ESC sequences) and bytes that are not UTF-8, byte by byte.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) {
            for (size_t i = 0; i < length; ++i)
                appendHex(out, static_cast<unsigned char>(text[at + i]));
            return;
        }
        out.append(text, at, length);
    });
    return out;
}

size_t DisplayWidth(const std::string& text) {
    size_t width = 0;
    forEachCharacter(text, [&](int32_t cp, size_t, size_t) { width += widthOf(cp); });
    return width;
}

std::string PadToWidth(const std::string& text, size_t width) {
    const size_t has = DisplayWidth(text);
    // The comparison also keeps the unsigned subtraction from wrapping.
    return has >= width ? text : text + std::string(width - has, ' ');
}

std::string FitToWidth(const std::string& text, size_t width) {
    if (DisplayWidth(text) <= width) return text;
    // No room for "..." here, so only dots are given; this also keeps width - 3 below from
    // wrapping.
    if (width < 3) return std::string(width, '.');
    std::string out;
    size_t used = 0;
    bool full = false;
    forEachCharacter(text, [&](int32_t cp, size_t at, size_t length) {
        const size_t w = widthOf(cp);
        // Once a character does not fit, full drops all later ones, or a narrower one could slip
        // in after the gap. With width 6, "ab界cde" has three columns for text: 界 would need a
        // fourth, and c, which would fit, is dropped too, giving "ab...".
        if (full || used + w > width - 3) {
            full = true;
            return;
        }
        out.append(text, at, length);
        used += w;
    });
    return out + "...";
}
