/*
 * Turns a file's mode into a refusal message, so that callers can reject such an input before
 * opening it.
 */
#include "tools/input/SpecialFiles.h"

#include <sys/stat.h>

#include "tools/base/ToolError.h"

namespace fs = std::filesystem;

std::string SpecialFileText(unsigned mode) {
    const char* kind = S_ISFIFO(mode)   ? "a FIFO (named pipe)"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : nullptr;
    return kind ? std::string("is ") + kind + ", not a regular file" : "";
}

void RefuseSpecialFile(const fs::path& path) {
    struct stat st {};
    // Passes on any failure of stat, not just a missing path: a parent directory that cannot be
    // searched ends here too.
    if (::stat(path.c_str(), &st) != 0) return;
    const std::string special = SpecialFileText(st.st_mode);
    if (!special.empty()) throw ToolError(path.string() + ": " + special);
}
