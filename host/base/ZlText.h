// Text conversions between a path's (or text's) bytes and wide strings (UTF-32 on Linux), for
// the host's error types and every room above them (ZlSystem offers them to the host's
// callers). They are iso8211's path bytes codec (sio_PathBytes), the one the transfer reader
// uses too: lossless for any bytes, valid UTF-8 giving its code points and each other byte the
// lone surrogate U+DC80..U+DCFF that turns back into it; a wide value that is another
// surrogate or above U+10FFFF becomes U+FFFD. They never fail.
#pragma once

#include <string>

std::wstring ZlUtf8ToWide(const std::string& text);
std::string ZlWideToUtf8(const std::wstring& text);
