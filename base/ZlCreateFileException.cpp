/*
 * Composes the message once, at construction, from the path and whichever of detail and errno was
 * given, and keeps the three parts for callers.
 */
#include "base/ZlCreateFileException.h"

#include <system_error>

#include "base/PathBytes.h"

namespace {

std::string messageOf(const std::string& path, const std::string& detail, int systemError) {
    std::string message = "Cannot create the file " + path;
    if (!detail.empty()) message += ": " + detail;
    // Comes last, so that path a.tif, detail "header" and ENOENT read on Linux "Cannot create the
    // file a.tif: header: No such file or directory".
    if (systemError) message += ": " + std::system_category().message(systemError);
    return message;
}

}  // namespace

ZlCreateFileException::ZlCreateFileException(const std::string& path, const std::string& detail,
                                             int systemError)
    : BaseException(messageOf(path, detail, systemError)),
      path_(path),
      detail_(detail),
      systemError_(systemError) {}

// Delegates, so path() holds bytes here too.
ZlCreateFileException::ZlCreateFileException(const std::wstring& path, const std::string& detail,
                                             int systemError)
    : ZlCreateFileException(base::WideToBytes(path), detail, systemError) {}
