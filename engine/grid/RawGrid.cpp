/*
 * Keeps a grid as plain floats in a temporary file that lives as long as the object. Each row has
 * a fixed place, row number times row bytes, and reads and writes name their offset, so they
 * depend on no shared file position. Where possible the constructor removes the file's name and
 * leaves only the descriptor to reach it.
 */
#include "engine/grid/RawGrid.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/FileSystem.h"
#include "base/ZlCreateFileException.h"
#include "base/ZlWriteFileException.h"

namespace engine {

namespace {}  // namespace

RawGrid::RawGrid(const std::string& directory, uint32_t width, uint32_t height)
    : width_(width), height_(height) {
    const std::string made = base::MakeUniqueFile(directory, "zlg", ".raw");
    if (made.empty()) {
        throw ZlCreateFileException(directory, "cannot make a temporary grid file", errno);
    }
    path_ = made;
    name_ = path_;
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        // Saved first because removing the file may change errno. The removal is needed here since
        // a constructor that throws never runs the destructor.
        const int error = errno;
        base::FileSystem::current().remove(made);
        throw ZlCreateFileException(path_, "", error);
    }
    // Where the system names open files (Linux's /proc/self/fd), the file loses its name at
    // once and GDAL reads it through the descriptor's: nothing can be left behind, even by a
    // killed process. Elsewhere it keeps its name until the object goes.
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd_);
    // The descriptor's path is tested before the unlink; otherwise the file could lose its only
    // usable name.
    if (::access(byDescriptor.c_str(), R_OK) == 0 && ::unlink(path_.c_str()) == 0) {
        path_ = byDescriptor;
        named_ = false;
    }
}

RawGrid::~RawGrid() {
    if (fd_ >= 0) ::close(fd_);
    if (named_) base::FileSystem::current().remove(path_);
}

void RawGrid::writeRows(uint32_t firstRow, uint32_t rowCount, const float* cells) {
    if (rowCount == 0) return;
    // Subtracting avoids the overflow firstRow + rowCount could have, and the test before it keeps
    // the difference positive: with height 10, rows 8 to 10 fail as 3 > 2.
    if (!cells || firstRow >= height_ || rowCount > height_ - firstRow) {
        throw ZlWriteFileException(name_, "rows outside the grid");
    }
    // Computed in 64 bits, as 40000 x 40000 cells take 6.4 billion bytes.
    const uint64_t rowBytes = uint64_t{width_} * sizeof(float);
    if (!base::FileSystem::current().writeAllAt(fd_, cells, rowBytes * rowCount,
                                                rowBytes * firstRow)) {
        throw ZlWriteFileException(name_, "writing the uncompressed grid", errno);
    }
}

void RawGrid::readRows(uint32_t firstRow, uint32_t rowCount, float* cells) const {
    if (rowCount == 0) return;
    if (!cells || firstRow >= height_ || rowCount > height_ - firstRow) {
        throw ZlWriteFileException(path_, "rows outside the grid");
    }
    const uint64_t rowBytes = uint64_t{width_} * sizeof(float);
    char* data = reinterpret_cast<char*>(cells);
    uint64_t left = rowBytes * rowCount;
    auto offset = static_cast<off_t>(rowBytes * firstRow);
    while (left > 0) {
        const ssize_t n = ::pread(fd_, data, left, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw ZlWriteFileException(path_, std::strerror(errno));
        if (n == 0) {
            // Past the end: rows never written.
            std::memset(data, 0, left);
            return;
        }
        // pread may return fewer bytes than asked, so the loop continues from where it stopped.
        data += n;
        offset += n;
        left -= static_cast<uint64_t>(n);
    }
}

}  // namespace engine
