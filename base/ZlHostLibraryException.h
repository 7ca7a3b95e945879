// A library of the host's own that it loads when first needed (its GDAL half) cannot be
// loaded: missing, not a library, or of another build. The message names the file and the
// loader's reason.
#pragma once

#include <string>

#include "base/BaseException.h"

class ZlHostLibraryException : public BaseException {
public:
    ZlHostLibraryException(const std::string& path, const std::string& reason);
    const std::string& path() const noexcept { return path_; }
    const char* typeName() const noexcept override { return "ZlHostLibraryException"; }

private:
    std::string path_;
};
