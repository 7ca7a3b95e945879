/*
 * Composes the message of a failed write and keeps its path and detail separately.
 */
#include "host/ZlWriteFileException.h"

#include "host/ZlSystem.h"

// An empty detail leaves the message ending in ": ".
ZlWriteFileException::ZlWriteFileException(const std::string& path, const std::string& detail)
    : BaseException("Cannot write the file " + path + ": " + detail),
      path_(path),
      detail_(detail) {}

ZlWriteFileException::ZlWriteFileException(const std::wstring& path, const std::string& detail)
    : ZlWriteFileException(ZlSystem::WideToUtf8(path), detail) {}
