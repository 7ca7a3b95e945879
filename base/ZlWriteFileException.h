// Writing a file failed (disk full, file size limit, I/O error): what was written is incomplete.
#pragma once

#include <string>

#include "base/BaseException.h"

class ZlWriteFileException : public BaseException {
public:
    // path in UTF-8, or wide; detail says what failed ("writing", "closing"); systemError, when
    // not 0, is the errno of the failed system call, whose text the message adds once.
    ZlWriteFileException(const std::string& path, const std::string& detail, int systemError = 0);
    ZlWriteFileException(const std::wstring& path, const std::string& detail, int systemError = 0);
    const std::string& path() const noexcept { return path_; }
    const std::string& detail() const noexcept { return detail_; }
    // The errno of the failure; 0 when no system call failed or its reason is unknown.
    int systemError() const noexcept { return systemError_; }
    const char* typeName() const noexcept override { return "ZlWriteFileException"; }

private:
    std::string path_;
    std::string detail_;
    int systemError_;
};
