// An existing file cannot be opened for reading.
#pragma once

#include <string>

#include "base/BaseException.h"

class ZlOpenFileException : public BaseException {
public:
    // path in UTF-8, or wide.
    explicit ZlOpenFileException(const std::string& path);
    explicit ZlOpenFileException(const std::wstring& path);
    const std::string& path() const noexcept { return path_; }
    const char* typeName() const noexcept override { return "ZlOpenFileException"; }

private:
    std::string path_;
};
