/*
 * The two directions agree on one escape range, U+DC80..U+DCFF, which decoding valid UTF-8 cannot
 * produce, so an escaped byte is never confused with a real character.
 */
#include "base/PathBytes.h"

#include <iterator>

#include <utf8.h>

namespace base {

namespace {

constexpr char32_t kEscapeBase = 0xDC00;  // + a byte of 0x80..0xFF
constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::wstring BytesToWide(const std::string& bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    auto it = bytes.begin();
    while (it != bytes.end()) {
        const auto bad = utf8::find_invalid(it, bytes.end());
        utf8::utf8to32(it, bad, std::back_inserter(out));
        if (bad == bytes.end()) break;
        // Only bytes of 0x80 and above can be invalid: ASCII always decodes.
        out += static_cast<wchar_t>(kEscapeBase + static_cast<unsigned char>(*bad));
        // Steps over one byte only, so a cut-off sequence is escaped byte by byte: E2 82 at the
        // end gives U+DCE2, then U+DC82.
        it = bad + 1;
    }
    return out;
}

std::string WideToBytes(const std::wstring& wide) {
    std::string out;
    out.reserve(wide.size());
    for (const wchar_t w : wide) {
        const auto c = static_cast<char32_t>(w);
        // Must come before the surrogate test below, which covers this range too and would turn
        // each escaped byte into U+FFFD.
        if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            out += static_cast<char>(c - kEscapeBase);
        } else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            utf8::append(kReplacement, std::back_inserter(out));
        } else {
            utf8::append(c, std::back_inserter(out));
        }
    }
    return out;
}

}  // namespace base
