/*
 * Builds the message for a file that cannot be created, adding the colon only when there is a
 * detail to follow.
 */
#include "host/ZlCreateFileException.h"

#include "host/ZlSystem.h"

ZlCreateFileException::ZlCreateFileException(const std::string& path, const std::string& detail)
    : BaseException("Cannot create the file " + path + (detail.empty() ? "" : ": " + detail)),
      path_(path),
      detail_(detail) {}

ZlCreateFileException::ZlCreateFileException(const std::wstring& path, const std::string& detail)
    : ZlCreateFileException(ZlSystem::WideToUtf8(path), detail) {}
