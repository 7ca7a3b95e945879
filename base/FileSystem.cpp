#include "base/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace base {

namespace {

const FileSystem& posix() {
    static const FileSystem instance;
    return instance;
}

// Null stands for the POSIX default, so that the pointer needs no start-up order.
std::atomic<const FileSystem*> installed{nullptr};

// Calls write(bytes, size, written so far) until every byte is written: a call cut short by a
// signal is made again, one that writes nothing fails as EIO. False with errno set on failure.
template <class Write>
bool writeFully(const void* data, size_t size, Write write) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint64_t done = 0;
    while (size > 0) {
        const ssize_t n = write(bytes, size, done);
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
        done += static_cast<uint64_t>(n);
    }
    return true;
}

}  // namespace

bool FileSystem::freeSpace(const std::string& path, uint64_t& bytes) const {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return false;
    bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}

namespace {

// The process's file mode creation mask, read without changing it (umask(2) can only be read
// by setting it, which would race with other threads creating files).
mode_t processUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
        }
    }
    return 022;
}

}  // namespace

std::string MakeUniqueFile(const std::string& directory, const std::string& prefix,
                           const std::string& suffix) {
    const std::string name = prefix + "XXXXXX";
    std::string path;
    if (directory.empty()) {
        path = name + suffix;
    } else {
        path = directory + (directory.back() == '/' ? "" : "/") + name + suffix;
    }
    const int fd = FileSystem::current().makeUniqueFile(path, static_cast<int>(suffix.size()));
    if (fd < 0) return {};
    // mkstemps makes the file private (0600); it may become a user's output (the reprojected
    // grid), so give it the mode any file the user creates gets.
    ::fchmod(fd, 0666 & ~processUmask());
    ::close(fd);
    return path;
}

int FileSystem::makeUniqueFile(std::string& pathTemplate, int suffixLength) const {
    std::vector<char> buffer(pathTemplate.begin(), pathTemplate.end());
    buffer.push_back('\0');
    const int fd = ::mkstemps(buffer.data(), suffixLength);
    if (fd >= 0) pathTemplate.assign(buffer.data());
    return fd;
}

bool FileSystem::rename(const std::string& from, const std::string& to) const {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool FileSystem::remove(const std::string& path) const {
    return std::remove(path.c_str()) == 0 || errno == ENOENT;
}

int FileSystem::openForWriting(const std::string& path) const {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

bool FileSystem::writeAll(int fd, const void* data, size_t size) const {
    return writeFully(data, size, [fd](const uint8_t* bytes, size_t left, uint64_t) {
        return ::write(fd, bytes, left);
    });
}

bool FileSystem::writeAllAt(int fd, const void* data, size_t size, uint64_t offset) const {
    return writeFully(data, size, [fd, offset](const uint8_t* bytes, size_t left, uint64_t done) {
        return ::pwrite(fd, bytes, left, static_cast<off_t>(offset + done));
    });
}

const FileSystem& FileSystem::current() {
    const FileSystem* fileSystem = installed.load(std::memory_order_acquire);
    return fileSystem ? *fileSystem : posix();
}

FileSystem::Use::Use(const FileSystem& fileSystem)
    : previous_(installed.exchange(&fileSystem, std::memory_order_acq_rel)) {}

FileSystem::Use::~Use() {
    installed.store(previous_, std::memory_order_release);
}

}  // namespace base
