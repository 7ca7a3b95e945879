// The data cannot be brought into the target coordinate system.
#pragma once

#include <exception>
#include <string>

#include "base/BaseException.h"

class ZlReprojectionImpossibleException : public BaseException {
public:
    // what() is the message as given; inner, when set, is the failure that led here.
    explicit ZlReprojectionImpossibleException(const std::string& message);
    ZlReprojectionImpossibleException(const std::string& message, std::exception_ptr inner);
    const char* typeName() const noexcept override { return "ZlReprojectionImpossibleException"; }
};
