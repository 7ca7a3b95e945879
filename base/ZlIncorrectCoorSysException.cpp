/*
 * Quotes the text within the message, so that an empty one still shows, and keeps both parts.
 */
#include "base/ZlIncorrectCoorSysException.h"

ZlIncorrectCoorSysException::ZlIncorrectCoorSysException(const std::string& text,
                                                         const std::string& detail)
    : BaseException("Cannot use the coordinate system \"" + text + "\": " + detail),
      text_(text),
      detail_(detail) {}
