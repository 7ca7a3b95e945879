/*
 * Reports a missing file by its path; a wide path is converted to UTF-8 first.
 */
#include "host/ZlFileNotFoundException.h"

#include "host/ZlSystem.h"

ZlFileNotFoundException::ZlFileNotFoundException(const std::string& path)
    : BaseException("File not found: " + path), path_(path) {}

ZlFileNotFoundException::ZlFileNotFoundException(const std::wstring& path)
    : ZlFileNotFoundException(ZlSystem::WideToUtf8(path)) {}
