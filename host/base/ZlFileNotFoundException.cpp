/*
 * Builds the missing-file error; a wide path is converted first, so path() is UTF-8 either way.
 */
#include "host/base/ZlFileNotFoundException.h"

#include "host/base/ZlText.h"

ZlFileNotFoundException::ZlFileNotFoundException(const std::string& path)
    : BaseException("File not found: " + path), path_(path) {}

ZlFileNotFoundException::ZlFileNotFoundException(const std::wstring& path)
    : ZlFileNotFoundException(ZlWideToUtf8(path)) {}
