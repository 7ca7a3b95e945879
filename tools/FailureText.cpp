/*
 * Finds out what a caught failure is by throwing it again and matching its type, once to build the
 * error text and once to recognise a module that cannot be opened.
 */
#include "tools/FailureText.h"

#include "host/BaseException.h"
#include "iso8211/sio_Exception.h"

namespace {

const char* kindName(sio_Exception::exception_type type) {
    switch (type) {
        case sio_Exception::not_found:
            return "not_found";
        case sio_Exception::cannot_open:
            return "cannot_open";
        case sio_Exception::read_error:
            return "read_error";
        case sio_Exception::unknown_format:
            return "unknown_format";
    }
    // Reached only by a value outside the enumerators above.
    return "unknown";
}

}  // namespace

std::string DescribeFailure(const std::exception_ptr& failure) {
    // std::rethrow_exception must not be given a null pointer.
    if (!failure) return "unknown failure";
    try {
        // The two specific types are matched before std::exception, so one derived from it would
        // still keep its longer text.
        std::rethrow_exception(failure);
    } catch (const BaseException& e) {
        return std::string(e.typeName()) + ": " + e.fullMessage();
    } catch (const sio_Exception& e) {
        return std::string("sio_Exception (") + kindName(e.type) +
               "): " + (e.message.empty() ? "no message" : e.message);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

bool IsModuleOpenFailure(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const sio_Exception& e) {
        return e.type == sio_Exception::cannot_open;
    } catch (...) {
        return false;
    }
}
