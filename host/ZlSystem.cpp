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
#include "engine/services/FileProfile.h"

uint64_t ZlSystem::ForecastSize(uint32_t /*kind*/, int32_t width, int32_t height) {
    if (width < 1 || height < 1) return engine::FileSizeForecast(0, 0);
    return engine::FileSizeForecast(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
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
    if (path.empty()) return false;
    // A name the system cannot examine is not taken for absent: the open then says why.
    struct stat st {};
    return base::FileSystem::current().status(WideToUtf8(path), st) || errno != ENOENT;
}

bool ZlSystem::CanOpenForReading(const std::wstring& path) {
    // POSIX opens never lock others out, so a plain read-only open is the shared open. It does
    // not wait (a FIFO would, for a writer); only a regular file can be read as one: neither a
    // directory nor a FIFO, device or socket.
    const int fd = base::FileSystem::current().openForReading(WideToUtf8(path));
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
