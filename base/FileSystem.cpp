/*
 * Wraps POSIX calls in virtual methods and picks, through one process-wide pointer, the object
 * that answers them. Services ask current() for it: a null pointer means the static default. A Use
 * swaps its own object in and puts the earlier value back, so nested scopes must end in reverse
 * order. The read and write loops turn partial transfers into whole ones, and MakeUniqueFile
 * creates its file through current(), so an installed replacement sees that too.
 */
#include "base/FileSystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/OpenBeneath.h"
#include "base/ProcessFiles.h"

namespace base {

namespace {

const FileSystem& posix() {
    static const FileSystem instance;
    return instance;
}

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
        // A short write moves all three on together: if 4 of 10 bytes were taken, the next call
        // gets bytes + 4, size 6 and done 4. The positioned writer adds done to its offset; the
        // plain one ignores it, as the descriptor's own position has moved.
        bytes += n;
        size -= static_cast<size_t>(n);
        done += static_cast<uint64_t>(n);
    }
    return true;
}

// A writable, null-terminated copy, needed because mkdtemp and mkstemps overwrite the six X in the
// buffer they are given.
std::vector<char> terminated(const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return buffer;
}

}  // namespace

int FileSystem::openForReading(const std::string& path) const {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int FileSystem::openBeneath(int directory, const std::string& relative) const {
    return OpenBeneath(directory, relative, O_RDONLY | O_NONBLOCK | O_NOCTTY);
}

long long FileSystem::readAt(int fd, void* data, size_t size, uint64_t offset) const {
    auto* bytes = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // An error after some bytes were read still gives -1, so the caller must not use what data
        // holds then.
        if (n < 0) return -1;
        // Zero bytes means the end of the file, which is the one way to return a count below size.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<long long>(done);
}

bool FileSystem::status(const std::string& path, struct stat& st, bool followLinks) const {
    return (followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0;
}

bool FileSystem::freeSpace(const std::string& path, uint64_t& bytes) const {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return false;
    // Blocks are counted in units of f_frsize: 1000 blocks of 4096 give 4,096,000 bytes. Both
    // factors are widened first, so the product is computed in 64 bits.
    bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}

bool FileSystem::makeDirectory(const std::string& path, unsigned mode) const {
    return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool FileSystem::makeUniqueDirectory(std::string& pathTemplate) const {
    std::vector<char> buffer = terminated(pathTemplate);
    if (!::mkdtemp(buffer.data())) return false;
    // The caller's template changes only on success, so after a failure it still holds its X and
    // can be used again.
    pathTemplate.assign(buffer.data());
    return true;
}

int FileSystem::makeUniqueFile(std::string& pathTemplate, int suffixLength) const {
    std::vector<char> buffer = terminated(pathTemplate);
    // suffixLength says where the X end: for "gridXXXXXX.tif" it is 4, and a wrong length makes
    // mkstemps fail.
    const int fd = ::mkstemps(buffer.data(), suffixLength);
    if (fd >= 0) pathTemplate.assign(buffer.data());
    return fd;
}

int FileSystem::openForWriting(const std::string& path) const {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int FileSystem::openForWritingAt(int directory, const std::string& name, unsigned mode,
                                 bool exclusive) const {
    return ::openat(
        directory, name.c_str(),
        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | (exclusive ? O_EXCL : 0),
        static_cast<mode_t>(mode));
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

bool FileSystem::rename(const std::string& from, const std::string& to) const {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool FileSystem::renameAt(int fromDirectory, const std::string& from, int toDirectory,
                          const std::string& to) const {
    return ::renameat(fromDirectory, from.c_str(), toDirectory, to.c_str()) == 0;
}

bool FileSystem::moveNoReplace(const std::string& from, const std::string& to) const {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Only errors that can mean the flag or the call is unsupported go on to link; others, EEXIST
    // among them, are the final answer.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

bool FileSystem::remove(const std::string& path) const {
    // A missing path counts as success; errno is consulted only after remove has failed, when it
    // is fresh.
    return std::remove(path.c_str()) == 0 || errno == ENOENT;
}

bool FileSystem::removeAt(int directory, const std::string& name, bool isDirectory) const {
    return ::unlinkat(directory, name.c_str(), isDirectory ? AT_REMOVEDIR : 0) == 0;
}

FileSystemState& FileSystemStateOfProcess() {
    // Asked once per copy of this code: the answer does not change while the process runs.
    static FileSystemState* const state = [] {
        static FileSystemState own;
        // The static state here serves when base_ProcessFiles is null; otherwise the one it
        // returns is used.
        return base_ProcessFiles ? base_ProcessFiles() : &own;
    }();
    return *state;
}

const FileSystem& FileSystem::current() {
    // Acquire pairs with the release in Use, so a thread that sees the pointer also sees the
    // object constructed before it was installed.
    const FileSystem* fileSystem =
        FileSystemStateOfProcess().installed.load(std::memory_order_acquire);
    return fileSystem ? *fileSystem : posix();
}

// The exchange installs the new object and fetches the old pointer in one atomic step. Only the
// address is kept, so fileSystem must outlive this Use.
FileSystem::Use::Use(const FileSystem& fileSystem)
    : previous_(
          FileSystemStateOfProcess().installed.exchange(&fileSystem, std::memory_order_acq_rel)) {}

FileSystem::Use::~Use() {
    FileSystemStateOfProcess().installed.store(previous_, std::memory_order_release);
}

namespace {

// The process's file mode creation mask, read without changing it (umask(2) can only be read
// by setting it, which would race with other threads creating files).
mode_t processUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            // For "Umask:\t0022" the 6 skips the label, strtoul passes over the tab, and base 8
            // gives 022.
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
        }
    }
    // Used when the file cannot be read or has no such line; new files then get 0644.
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
        // "/tmp", "grid" and ".tif" give "/tmp/gridXXXXXX.tif"; a directory already ending in a
        // slash gets no second one.
        path = directory + (directory.back() == '/' ? "" : "/") + name + suffix;
    }
    // On success path comes back with the X replaced, so it is the real name that is returned
    // below.
    const int fd = FileSystem::current().makeUniqueFile(path, static_cast<int>(suffix.size()));
    if (fd < 0) return {};
    // mkstemps makes the file private (0600); it may become a user's output (the reprojected
    // grid), so give it the mode any file the user creates gets.
    ::fchmod(fd, 0666 & ~processUmask());
    ::close(fd);
    return path;
}

}  // namespace base
