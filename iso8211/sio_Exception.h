// sio_Exception: the error type of the transfer reader, which the functions exported by
// libImportSDTS throw (ImportSDTSExports.h says which, and when). The ISO 8211 layers
// never throw it; they report failures through the stream state.
#pragma once

#include <exception>
#include <string>

class sio_Exception : public std::exception {
public:
    enum exception_type {
        not_found = 0,      // a module lacks a field or subfield
        cannot_open = 1,    // a module file cannot be opened
        read_error = 2,     // a value or record cannot be read, a row is not there
        unknown_format = 4  // the cell format is none the readers know
    };

    sio_Exception() = default;
    explicit sio_Exception(exception_type type) : type(type) {}
    sio_Exception(exception_type type, const std::string& message) : type(type), message(message) {}
    sio_Exception(const sio_Exception&) = default;
    sio_Exception& operator=(const sio_Exception&) = default;

    void setType(exception_type t) { type = t; }
    void setMessage(const std::string& m) { message = m; }

    const char* what() const noexcept override { return message.c_str(); }

    // Plain members, read directly by whoever catches the exception.
    exception_type type = not_found;
    std::string message;
};
