// A file that should exist is missing.
#pragma once

#include <string>

#include "base/BaseException.h"

class ZlFileNotFoundException : public BaseException {
public:
    // path in UTF-8, or wide.
    explicit ZlFileNotFoundException(const std::string& path);
    explicit ZlFileNotFoundException(const std::wstring& path);
    const std::string& path() const noexcept { return path_; }
    const char* typeName() const noexcept override { return "ZlFileNotFoundException"; }

private:
    std::string path_;
};
