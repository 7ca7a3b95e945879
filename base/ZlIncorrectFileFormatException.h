// A file is not in the expected format, or cannot be imported.
#pragma once

#include <exception>
#include <string>

#include "base/BaseException.h"

class ZlIncorrectFileFormatException : public BaseException {
public:
    // Without a message: what() is "Incorrect file format" and hasMessage() false.
    ZlIncorrectFileFormatException();
    // With a message: what() is the message as given.
    explicit ZlIncorrectFileFormatException(const std::string& message);
    // With a message and the failure that led here (say, the transfer reader's, which tells
    // the row and what is wrong with it).
    ZlIncorrectFileFormatException(const std::string& message, std::exception_ptr inner);
    bool hasMessage() const noexcept { return hasMessage_; }
    const char* typeName() const noexcept override { return "ZlIncorrectFileFormatException"; }

private:
    bool hasMessage_;
};
