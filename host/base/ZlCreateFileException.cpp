/*
 * Composes the message of a failed creation, keeping path and detail separately as well.
 */
#include "host/base/ZlCreateFileException.h"

#include "host/base/ZlText.h"

// Without detail the colon goes too: "Cannot create the file a.tif".
ZlCreateFileException::ZlCreateFileException(const std::string& path, const std::string& detail)
    : BaseException("Cannot create the file " + path + (detail.empty() ? "" : ": " + detail)),
      path_(path),
      detail_(detail) {}

ZlCreateFileException::ZlCreateFileException(const std::wstring& path, const std::string& detail)
    : ZlCreateFileException(ZlWideToUtf8(path), detail) {}
