/*
 * Builds the message from the path and keeps the path; a wide path is first converted to UTF-8.
 */
#include "host/ZlOpenFileException.h"

#include "host/ZlSystem.h"

ZlOpenFileException::ZlOpenFileException(const std::string& path)
    : BaseException("Cannot open the file for reading: " + path), path_(path) {}

ZlOpenFileException::ZlOpenFileException(const std::wstring& path)
    : ZlOpenFileException(ZlSystem::WideToUtf8(path)) {}
