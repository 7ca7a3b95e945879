#include "host/ZlSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/FileSystem.h"
#include "base/PathBytes.h"
#include "engine/cog/Tiling.h"

namespace {

constexpr uint64_t kHeaderAllowance = 16 * 1024;
constexpr uint64_t kClassicTiffLimit = uint64_t{4} << 30;

}  // namespace

uint64_t ZlSystem::ForecastSize(uint32_t /*kind*/, int32_t width, int32_t height) {
    if (width < 1 || height < 1) return kHeaderAllowance;
    // The tiles of the import's store: at most 128 cells, rounded up to a multiple of 16.
    const uint64_t tileW = engine::Tiling::tileSize(0, static_cast<uint32_t>(width));
    const uint64_t tileH = engine::Tiling::tileSize(0, static_cast<uint32_t>(height));
    const uint64_t tiles = ((static_cast<uint64_t>(width) + tileW - 1) / tileW) *
                           ((static_cast<uint64_t>(height) + tileH - 1) / tileH);
    const uint64_t data = tiles * tileW * tileH * sizeof(float);
    const uint64_t entry = data >= kClassicTiffLimit ? 8 : 4;
    return data + tiles * 2 * entry + kHeaderAllowance;
}

bool ZlSystem::GetFreeDiskSpace(const std::wstring& path, uint64_t& freeBytes) {
    const base::FileSystem& files = base::FileSystem::current();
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
    return base::BytesToWide(text);
}

std::string ZlSystem::WideToUtf8(const std::wstring& text) {
    return base::WideToBytes(text);
}

bool ZlSystem::FileExists(const std::wstring& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(std::filesystem::path(WideToUtf8(path)), ec);
}

bool ZlSystem::CanOpenForReading(const std::wstring& path) {
    // POSIX opens never lock others out, so a plain read-only open is the shared open. It does
    // not wait (a FIFO would, for a writer); only a regular file can be read as one: neither a
    // directory nor a FIFO, device or socket.
    const int fd = ::open(WideToUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

std::wstring ZlSystem::CreateUniqueFile(const std::wstring& directory, const std::wstring& prefix,
                                        const std::wstring& suffix) {
    const std::string path =
        base::MakeUniqueFile(WideToUtf8(directory), WideToUtf8(prefix), WideToUtf8(suffix));
    return path.empty() ? std::wstring() : Utf8ToWide(path);
}

bool ZlSystem::DeleteFile(const std::wstring& path) {
    if (path.empty()) return false;
    return base::FileSystem::current().remove(WideToUtf8(path));
}
