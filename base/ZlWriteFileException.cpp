/*
 * Joins path, detail and, for a nonzero errno, the system's text into the message, and keeps each
 * part for callers.
 */
#include "base/ZlWriteFileException.h"

#include <system_error>

#include "base/PathBytes.h"

// Path a.tif, detail "closing" and errno 0 give "Cannot write the file a.tif: closing".
ZlWriteFileException::ZlWriteFileException(const std::string& path, const std::string& detail,
                                           int systemError)
    : BaseException("Cannot write the file " + path + ": " + detail +
                    (systemError ? ": " + std::system_category().message(systemError) : "")),
      path_(path),
      detail_(detail),
      systemError_(systemError) {}

ZlWriteFileException::ZlWriteFileException(const std::wstring& path, const std::string& detail,
                                           int systemError)
    : ZlWriteFileException(base::WideToBytes(path), detail, systemError) {}
