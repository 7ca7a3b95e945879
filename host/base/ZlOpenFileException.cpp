/*
 * Reports a file that cannot be opened; a wide path is converted to UTF-8 first.
 */
#include "host/base/ZlOpenFileException.h"

#include "host/base/ZlText.h"

ZlOpenFileException::ZlOpenFileException(const std::string& path)
    : BaseException("Cannot open the file for reading: " + path), path_(path) {}

ZlOpenFileException::ZlOpenFileException(const std::wstring& path)
    : ZlOpenFileException(ZlWideToUtf8(path)) {}
