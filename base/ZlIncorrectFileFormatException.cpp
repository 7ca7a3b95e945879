/*
 * Records in hasMessage_ whether the caller supplied the text, which what() alone cannot tell.
 */
#include "base/ZlIncorrectFileFormatException.h"

#include <utility>

ZlIncorrectFileFormatException::ZlIncorrectFileFormatException()
    : BaseException("Incorrect file format"), hasMessage_(false) {}

// The flag follows the constructor chosen, so even an empty message counts as given.
ZlIncorrectFileFormatException::ZlIncorrectFileFormatException(const std::string& message)
    : BaseException(message), hasMessage_(true) {}

ZlIncorrectFileFormatException::ZlIncorrectFileFormatException(const std::string& message,
                                                               std::exception_ptr inner)
    : BaseException(message, std::move(inner)), hasMessage_(true) {}
