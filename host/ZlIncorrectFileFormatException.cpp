/*
 * Records which constructor ran, so a message given as an empty string still counts as a message.
 */
#include "host/ZlIncorrectFileFormatException.h"

ZlIncorrectFileFormatException::ZlIncorrectFileFormatException()
    : BaseException("Incorrect file format"), hasMessage_(false) {}

ZlIncorrectFileFormatException::ZlIncorrectFileFormatException(const std::string& message)
    : BaseException(message), hasMessage_(true) {}
