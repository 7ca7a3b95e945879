/*
 * Forwards both conversions to the iso8211 codec, adding nothing of its own.
 */
#include "host/base/ZlText.h"

#include "iso8211/sio_PathBytes.h"

std::wstring ZlUtf8ToWide(const std::string& text) {
    return sio_BytesToWide(text);
}

std::string ZlWideToUtf8(const std::wstring& text) {
    return sio_WideToBytes(text);
}
