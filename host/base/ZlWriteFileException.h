// Writing a file failed (disk full, file size limit, I/O error): what was written is incomplete.
#pragma once

#include <string>

#include "host/base/BaseException.h"

class ZlWriteFileException : public BaseException {
public:
    // path in UTF-8, or wide; detail says what failed.
    ZlWriteFileException(const std::string& path, const std::string& detail);
    ZlWriteFileException(const std::wstring& path, const std::string& detail);
    const std::string& path() const noexcept { return path_; }
    const std::string& detail() const noexcept { return detail_; }
    const char* typeName() const noexcept override { return "ZlWriteFileException"; }

private:
    std::string path_;
    std::string detail_;
};
