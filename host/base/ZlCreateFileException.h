// A file cannot be created (or its raster laid out).
#pragma once

#include <string>

#include "host/base/BaseException.h"

class ZlCreateFileException : public BaseException {
public:
    // path in UTF-8, or wide; detail, when given, says why (the system's or GDAL's report).
    explicit ZlCreateFileException(const std::string& path, const std::string& detail = {});
    explicit ZlCreateFileException(const std::wstring& path, const std::string& detail = {});
    const std::string& path() const noexcept { return path_; }
    const std::string& detail() const noexcept { return detail_; }
    const char* typeName() const noexcept override { return "ZlCreateFileException"; }

private:
    std::string path_;
    std::string detail_;
};
