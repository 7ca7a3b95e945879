// A file is not in the expected format, or cannot be imported.
#pragma once

#include <string>

#include "host/BaseException.h"

class ZlIncorrectFileFormatException : public BaseException {
public:
    // Without a message: what() is "Incorrect file format" and hasMessage() false.
    ZlIncorrectFileFormatException();
    // With a message: what() is the message as given.
    explicit ZlIncorrectFileFormatException(const std::string& message);
    bool hasMessage() const noexcept { return hasMessage_; }
    const char* typeName() const noexcept override { return "ZlIncorrectFileFormatException"; }

private:
    bool hasMessage_;
};
