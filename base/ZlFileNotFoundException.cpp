/*
 * The wide constructor converts to bytes and delegates, so the message and path() agree for both.
 */
#include "base/ZlFileNotFoundException.h"

#include "base/PathBytes.h"

ZlFileNotFoundException::ZlFileNotFoundException(const std::string& path)
    : BaseException("File not found: " + path), path_(path) {}

ZlFileNotFoundException::ZlFileNotFoundException(const std::wstring& path)
    : ZlFileNotFoundException(base::WideToBytes(path)) {}
