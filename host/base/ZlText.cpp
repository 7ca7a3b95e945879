#include "host/base/ZlText.h"

#include <cstdint>
#include <iterator>

#include <utf8.h>

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Code points UTF-8 cannot carry (surrogates, values above U+10FFFF) become U+FFFD.
uint32_t encodable(wchar_t w) {
    const auto c = static_cast<uint32_t>(w);
    return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? kReplacement : c;
}

}  // namespace

std::wstring ZlUtf8ToWide(const std::string& text) {
    // Each byte that does not begin a well-formed sequence (a stray continuation, an invalid
    // lead, a truncated, overlong or surrogate sequence, a value above U+10FFFF) becomes one
    // U+FFFD, and decoding goes on at the next byte.
    std::wstring out;
    out.reserve(text.size());
    auto it = text.begin();
    while (it != text.end()) {
        const auto bad = utf8::find_invalid(it, text.end());
        utf8::utf8to32(it, bad, std::back_inserter(out));
        if (bad == text.end()) break;
        out += static_cast<wchar_t>(kReplacement);
        it = bad + 1;
    }
    return out;
}

std::string ZlWideToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t w : text)
        utf8::append(encodable(w), std::back_inserter(out));
    return out;
}
