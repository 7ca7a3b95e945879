#include "host/cog/ZlFileIo.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace zl_file {

std::string directoryOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace zl_file
