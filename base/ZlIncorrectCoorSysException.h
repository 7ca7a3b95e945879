// A coordinate system given as text (EPSG code, WKT, PROJ string, MapInfo clause) cannot be read,
// or cannot be a map's system. The message names the text and the reason (detail).
#pragma once

#include <string>

#include "base/BaseException.h"

class ZlIncorrectCoorSysException : public BaseException {
public:
    ZlIncorrectCoorSysException(const std::string& text, const std::string& detail);
    const std::string& text() const noexcept { return text_; }
    const std::string& detail() const noexcept { return detail_; }
    const char* typeName() const noexcept override { return "ZlIncorrectCoorSysException"; }

private:
    std::string text_;
    std::string detail_;
};
