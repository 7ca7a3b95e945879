#include "host/ZlSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/base/ZlFileSystem.h"
#include "host/base/ZlText.h"
#include "host/cog/ZlTiling.h"

namespace {

constexpr uint64_t kHeaderAllowance = 16 * 1024;
constexpr uint64_t kClassicTiffLimit = uint64_t{4} << 30;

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

uint64_t ZlSystem::ForecastSize(uint32_t /*kind*/, int32_t width, int32_t height) {
    if (width < 1 || height < 1) return kHeaderAllowance;
    // The tiles of the import's store: at most 128 cells, rounded up to a multiple of 16.
    const uint64_t tileW = ZlTiling::tileSize(0, static_cast<uint32_t>(width));
    const uint64_t tileH = ZlTiling::tileSize(0, static_cast<uint32_t>(height));
    const uint64_t tiles = ((static_cast<uint64_t>(width) + tileW - 1) / tileW) *
                           ((static_cast<uint64_t>(height) + tileH - 1) / tileH);
    const uint64_t data = tiles * tileW * tileH * sizeof(float);
    const uint64_t entry = data >= kClassicTiffLimit ? 8 : 4;
    return data + tiles * 2 * entry + kHeaderAllowance;
}

bool ZlSystem::GetFreeDiskSpace(const std::wstring& path, uint64_t& freeBytes) {
    const ZlFileSystem& files = ZlFileSystem::current();
    const std::filesystem::path p(WideToUtf8(path));
    uint64_t bytes = 0;
    std::error_code ec;
    if (!p.empty() && std::filesystem::exists(p, ec)) {
        if (!files.freeSpace(p.string(), bytes)) return false;
    } else {
        std::filesystem::path dir = p.parent_path();
        if (dir.empty()) dir = ".";
        if (!files.freeSpace(dir.string(), bytes)) return false;
    }
    freeBytes = bytes;
    return true;
}

std::wstring ZlSystem::Utf8ToWide(const std::string& text) {
    return ZlUtf8ToWide(text);
}

std::string ZlSystem::WideToUtf8(const std::wstring& text) {
    return ZlWideToUtf8(text);
}

bool ZlSystem::FileExists(const std::wstring& path) {
    if (path.empty()) return false;
    // A name the system cannot examine is not taken for absent: the open then says why.
    struct stat st {};
    return ZlFileSystem::current().status(WideToUtf8(path), st) || errno != ENOENT;
}

bool ZlSystem::CanOpenForReading(const std::wstring& path) {
    // POSIX opens never lock others out, so a plain read-only open is the shared open. It does
    // not wait (a FIFO would, for a writer); only a regular file can be read as one: neither a
    // directory nor a FIFO, device or socket.
    const int fd = ZlFileSystem::current().openForReading(WideToUtf8(path));
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

std::wstring ZlSystem::CreateUniqueFile(const std::wstring& directory, const std::wstring& prefix,
                                        const std::wstring& suffix) {
    std::string dir = WideToUtf8(directory);
    std::string name = WideToUtf8(prefix) + "XXXXXX";
    const std::string tail = WideToUtf8(suffix);
    std::string path;
    if (dir.empty()) {
        path = name + tail;
    } else {
        path = dir + (dir.back() == '/' ? "" : "/") + name + tail;
    }
    const int fd = ZlFileSystem::current().makeUniqueFile(path, static_cast<int>(tail.size()));
    if (fd < 0) return {};
    // mkstemps makes the file private (0600); it may become a user's output (the reprojected
    // grid), so give it the mode any file the user creates gets.
    ::fchmod(fd, 0666 & ~processUmask());
    ::close(fd);
    return Utf8ToWide(path);
}

bool ZlSystem::DeleteFile(const std::wstring& path) {
    if (path.empty()) return false;
    return ZlFileSystem::current().remove(WideToUtf8(path));
}
