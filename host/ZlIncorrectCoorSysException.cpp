/*
 * Joins the rejected text, the reason and a hint at the accepted forms into one message, and keeps
 * text and reason as separate fields too.
 */
#include "host/ZlIncorrectCoorSysException.h"

ZlIncorrectCoorSysException::ZlIncorrectCoorSysException(const std::string& text,
                                                         const std::string& detail)
    : BaseException("Cannot read the coordinate system \"" + text + "\": " + detail +
                    " (give an EPSG code such as EPSG:4326, WKT, a PROJ string or a MapInfo "
                    "CoordSys clause)"),
      text_(text),
      detail_(detail) {}
