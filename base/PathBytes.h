// Paths on this system are bytes; the plug-in's interfaces carry them as wide strings. The two
// conversions here are the only ones between the two forms, used by the transfer reader and the
// host alike, and lose nothing for any byte sequence: valid UTF-8 becomes its code points, and
// each byte that is not part of valid UTF-8 becomes the lone surrogate U+DC80..U+DCFF of its
// value (the "surrogateescape" convention), which turns back into that byte. They never fail
// and keep no state.
#pragma once

#include <string>

namespace base {

// Bytes (UTF-8 where valid) to wide code points.
std::wstring BytesToWide(const std::string& bytes);

// Back to bytes: U+DC80..U+DCFF give their byte, every other value its UTF-8 form; values that
// UTF-8 cannot carry and no byte stands behind (other surrogates, above U+10FFFF) give U+FFFD.
std::string WideToBytes(const std::wstring& wide);

}  // namespace base
