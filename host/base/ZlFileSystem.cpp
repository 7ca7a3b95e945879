#include "host/base/ZlFileSystem.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const ZlFileSystem& posix() {
    static const ZlFileSystem instance;
    return instance;
}

// Null stands for the POSIX default, so that the pointer needs no start-up order.
std::atomic<const ZlFileSystem*> installed{nullptr};

}  // namespace

bool ZlFileSystem::freeSpace(const std::string& path, uint64_t& bytes) const {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return false;
    bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}

int ZlFileSystem::makeUniqueFile(std::string& pathTemplate, int suffixLength) const {
    std::vector<char> buffer(pathTemplate.begin(), pathTemplate.end());
    buffer.push_back('\0');
    const int fd = ::mkstemps(buffer.data(), suffixLength);
    if (fd >= 0) pathTemplate.assign(buffer.data());
    return fd;
}

bool ZlFileSystem::rename(const std::string& from, const std::string& to) const {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool ZlFileSystem::remove(const std::string& path) const {
    return std::remove(path.c_str()) == 0 || errno == ENOENT;
}

int ZlFileSystem::openForWriting(const std::string& path) const {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

bool ZlFileSystem::writeAll(int fd, const void* data, size_t size) const {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ZlFileSystem::writeAllAt(int fd, const void* data, size_t size, uint64_t offset) const {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

const ZlFileSystem& ZlFileSystem::current() {
    const ZlFileSystem* fileSystem = installed.load(std::memory_order_acquire);
    return fileSystem ? *fileSystem : posix();
}

ZlFileSystem::Use::Use(const ZlFileSystem& fileSystem)
    : previous_(installed.exchange(&fileSystem, std::memory_order_acq_rel)) {}

ZlFileSystem::Use::~Use() {
    installed.store(previous_, std::memory_order_release);
}
