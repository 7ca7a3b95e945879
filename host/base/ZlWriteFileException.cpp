/*
 * Turns a failed write into one message, whether the path comes as bytes or wide.
 */
#include "host/base/ZlWriteFileException.h"

#include "host/base/ZlText.h"

ZlWriteFileException::ZlWriteFileException(const std::string& path, const std::string& detail)
    : BaseException("Cannot write the file " + path + ": " + detail),
      path_(path),
      detail_(detail) {}

// Delegates after conversion, so path() gives UTF-8 here too.
ZlWriteFileException::ZlWriteFileException(const std::wstring& path, const std::string& detail)
    : ZlWriteFileException(ZlWideToUtf8(path), detail) {}
