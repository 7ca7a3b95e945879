/*
 * Keeps the path for callers, while the reason lives on only inside the message.
 */
#include "base/ZlHostLibraryException.h"

ZlHostLibraryException::ZlHostLibraryException(const std::string& path, const std::string& reason)
    : BaseException("Cannot load the host's GDAL library " + path + ": " + reason), path_(path) {}
