// A file cannot be created (or its raster laid out).
#pragma once

#include <string>

#include "base/BaseException.h"

class ZlCreateFileException : public BaseException {
public:
    // path in UTF-8, or wide; detail, when given, says why (GDAL's report, or what was being
    // made); systemError, when not 0, is the errno of the failed system call, whose text the
    // message adds once.
    explicit ZlCreateFileException(const std::string& path, const std::string& detail = {},
                                   int systemError = 0);
    explicit ZlCreateFileException(const std::wstring& path, const std::string& detail = {},
                                   int systemError = 0);
    const std::string& path() const noexcept { return path_; }
    const std::string& detail() const noexcept { return detail_; }
    // The errno of the failure; 0 when no system call failed or its reason is unknown.
    int systemError() const noexcept { return systemError_; }
    const char* typeName() const noexcept override { return "ZlCreateFileException"; }

private:
    std::string path_;
    std::string detail_;
    int systemError_;
};
