// Fixtures of the program tests: transfers made with the project's writer and the GeoTIFFs
// the program writes, read back through the host.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "engine/services/RasterReadBack.h"
#include "host/ZlSystem.h"
#include "sdts/writer/TransferWriter.h"

namespace tools_test {

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The whole content of a file ("" when it cannot be read).
inline std::string BytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A width x height transfer of prefix in directory (made when missing): a smooth slope from
// 1000 to about 1000 + width + height, NAD83 zone 13, BI16, with its first cell void.
// Modules named in omit are not written.
inline std::filesystem::path WriteTestTransfer(const std::filesystem::path& directory,
                                               const std::string& prefix, int width, int height,
                                               const std::set<std::string>& omit = {}) {
    std::filesystem::create_directories(directory);
    sdts::TransferParams params;
    params.prefix = prefix;
    params.width = width;
    params.height = height;
    params.west = 480000;
    params.north = 4400010;
    params.zone = 13;
    params.datum = "NAX";
    params.omitModules = omit;
    std::vector<double> cells(static_cast<size_t>(width) * height);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c)
            cells[static_cast<size_t>(r) * width + c] = 1000 + r + c;
    }
    cells[0] = params.voidValues[0];
    sdts::WriteTransfer(directory, params, cells);
    return directory / sdts::ModuleFileName(params, "CEL0");
}

// The GeoTIFF at path read back; fails the test when it cannot be read.
inline engine::RasterFileInfo ReadBack(const std::filesystem::path& path) {
    engine::RasterFileInfo info;
    EXPECT_TRUE(engine::ReadRasterFileInfo(ZlSystem::Utf8ToWide(path.string()), info)) << path;
    return info;
}

// The names in directory, sorted (hidden ones included).
inline std::vector<std::string> NamesIn(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(directory)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A directory, made empty, that no run of the program can write in while this object lives:
// without write permission and, for root (whom permissions do not stop), marked immutable.
// ok() is false where that cannot be had (root on a file system without the mark).
class UnwritableDirectory {
public:
    explicit UnwritableDirectory(const std::filesystem::path& directory) : directory_(directory) {
        std::filesystem::create_directories(directory);
        std::filesystem::permissions(
            directory, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        ok_ = ::geteuid() != 0 || setImmutable(true);
    }
    ~UnwritableDirectory() {
        if (::geteuid() == 0) setImmutable(false);
        std::error_code ec;
        std::filesystem::permissions(directory_, std::filesystem::perms::owner_all, ec);
    }
    UnwritableDirectory(const UnwritableDirectory&) = delete;
    UnwritableDirectory& operator=(const UnwritableDirectory&) = delete;
    bool ok() const { return ok_; }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    std::filesystem::path directory_;
    bool ok_ = false;
};

}  // namespace tools_test
