// Base of the host's error types: a message a person can act on and, optionally, the exception
// that caused it.
#pragma once

#include <exception>
#include <string>

class BaseException : public std::exception {
public:
    explicit BaseException(std::string message, std::exception_ptr inner = nullptr);

    // The message alone.
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const noexcept { return message_; }
    // The exception this one wraps; null when there is none.
    const std::exception_ptr& inner() const noexcept { return inner_; }
    // The class name, e.g. "ZlFileNotFoundException".
    virtual const char* typeName() const noexcept { return "BaseException"; }
    // The message followed by those of the inner exceptions: "outer (caused by: inner)".
    std::string fullMessage() const;

private:
    std::string message_;
    std::exception_ptr inner_;
};
