/*
 * Implements the default file services on POSIX calls and the switch that selects the current
 * ones. Callers go through current(), which reads one atomic pointer; a Use swaps that pointer and
 * puts the old one back. Both write methods share one loop that finishes partial writes.
 */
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

// Calls write(bytes, size, written so far) until every byte is written: a call cut short by a
// signal is made again, one that writes nothing fails as EIO. False with errno set on failure.
template <class Write>
bool writeFully(const void* data, size_t size, Write write) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint64_t done = 0;
    while (size > 0) {
        const ssize_t n = write(bytes, size, done);
        if (n < 0) {
            // Nothing was written by the interrupted call, so the same bytes are tried again.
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

bool ZlFileSystem::freeSpace(const std::string& path, uint64_t& bytes) const {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return false;
    // f_bavail counts blocks of f_frsize bytes; both are widened first so the product is computed
    // in 64 bits.
    bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}

int ZlFileSystem::makeUniqueFile(std::string& pathTemplate, int suffixLength) const {
    // mkstemps changes its argument in place, so it gets a writable copy ending in a null;
    // pathTemplate changes only on success.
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
    // ENOENT counts as success because the path is already free.
    return std::remove(path.c_str()) == 0 || errno == ENOENT;
}

int ZlFileSystem::openForWriting(const std::string& path) const {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

bool ZlFileSystem::writeAll(int fd, const void* data, size_t size) const {
    return writeFully(data, size, [fd](const uint8_t* bytes, size_t left, uint64_t) {
        return ::write(fd, bytes, left);
    });
}

bool ZlFileSystem::writeAllAt(int fd, const void* data, size_t size, uint64_t offset) const {
    return writeFully(data, size, [fd, offset](const uint8_t* bytes, size_t left, uint64_t done) {
        // pwrite ignores the descriptor's position, so each round adds what is done: at offset
        // 100, after 30 bytes, the next goes to 130.
        return ::pwrite(fd, bytes, left, static_cast<off_t>(offset + done));
    });
}

const ZlFileSystem& ZlFileSystem::current() {
    const ZlFileSystem* fileSystem = installed.load(std::memory_order_acquire);
    return fileSystem ? *fileSystem : posix();
}

// Keeps the pointer it replaces, possibly null for the default. Nested Uses must therefore end in
// reverse order, or a stale pointer comes back.
ZlFileSystem::Use::Use(const ZlFileSystem& fileSystem)
    : previous_(installed.exchange(&fileSystem, std::memory_order_acq_rel)) {}

ZlFileSystem::Use::~Use() {
    installed.store(previous_, std::memory_order_release);
}
