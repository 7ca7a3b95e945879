// Text conversions between UTF-8 and wide strings (UTF-32 on Linux), for the host's error types
// and every room above them (ZlSystem offers them to the host's callers). Invalid input never
// fails: each byte of a malformed, overlong or surrogate UTF-8 sequence, and each wide value
// that is a surrogate or above U+10FFFF, becomes U+FFFD.
#pragma once

#include <string>

std::wstring ZlUtf8ToWide(const std::string& text);
std::string ZlWideToUtf8(const std::wstring& text);
