/*
 * Passes the message on unchanged and keeps nothing itself; an inner failure is moved into
 * BaseException, which holds it.
 */
#include "base/ZlReprojectionImpossibleException.h"

#include <utility>

ZlReprojectionImpossibleException::ZlReprojectionImpossibleException(const std::string& message)
    : BaseException(message) {}

ZlReprojectionImpossibleException::ZlReprojectionImpossibleException(const std::string& message,
                                                                     std::exception_ptr inner)
    : BaseException(message, std::move(inner)) {}
