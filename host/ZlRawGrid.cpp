/*
 * Keeps a grid of floats in a temporary file, row after row with no header, so a row's offset is
 * simply its number times the row size. The constructor makes and opens the file, and reads and
 * writes go through that one descriptor at explicit offsets, with no shared file position. The VRT
 * text describes the same layout to GDAL and names the file by its current path, so it is usable
 * only while the object lives.
 */
#include "host/ZlRawGrid.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "host/ZlGeoTiffConventions.h"
#include "host/ZlSystem.h"
#include "host/base/ZlCreateFileException.h"
#include "host/base/ZlFileSystem.h"
#include "host/base/ZlWriteFileException.h"

namespace {

// Looks at the byte of a 16-bit 1 that lies first in memory: 1 on a little-endian machine, 0 on a
// big-endian one.
bool littleEndian() {
    const uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

}  // namespace

ZlRawGrid::ZlRawGrid(const std::string& directory, uint32_t width, uint32_t height)
    : width_(width), height_(height) {
    const std::wstring made =
        ZlSystem::CreateUniqueFile(ZlSystem::Utf8ToWide(directory), L"zlg", L".raw");
    if (made.empty()) {
        throw ZlCreateFileException(directory, "cannot make a temporary grid file", errno);
    }
    path_ = ZlSystem::WideToUtf8(made);
    // Kept apart because path_ may be replaced by the descriptor's name below.
    name_ = path_;
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        // The destructor does not run when a constructor throws, so the file is deleted here;
        // errno is saved first because the deletion may change it.
        const int error = errno;
        ZlSystem::DeleteFile(made);
        throw ZlCreateFileException(path_, "", error);
    }
    // Where the system names open files (Linux's /proc/self/fd), the file loses its name at
    // once and GDAL reads it through the descriptor's: nothing can be left behind, even by a
    // killed process. Elsewhere it keeps its name until the object goes.
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd_);
    // The descriptor's name is tested before the unlink, so the file gives up its own name only
    // when another way to reach it is known to work.
    if (::access(byDescriptor.c_str(), R_OK) == 0 && ::unlink(path_.c_str()) == 0) {
        path_ = byDescriptor;
        named_ = false;
    }
}

ZlRawGrid::~ZlRawGrid() {
    // For a file without a name, closing the descriptor is what frees its space.
    if (fd_ >= 0) ::close(fd_);
    if (named_) ZlSystem::DeleteFile(ZlSystem::Utf8ToWide(path_));
}

void ZlRawGrid::writeRows(uint32_t firstRow, uint32_t rowCount, const float* cells) {
    if (rowCount == 0) return;
    // Subtracting avoids the 32-bit overflow that firstRow + rowCount could have, and the test
    // before it keeps the difference from wrapping. With height 100 and firstRow 90, 10 rows pass
    // and 11 throw.
    if (!cells || firstRow >= height_ || rowCount > height_ - firstRow) {
        throw ZlWriteFileException(name_, "rows outside the grid");
    }
    const uint64_t rowBytes = uint64_t{width_} * sizeof(float);
    if (!ZlFileSystem::current().writeAllAt(fd_, cells, rowBytes * rowCount, rowBytes * firstRow)) {
        throw ZlWriteFileException(name_, "writing the uncompressed grid", errno);
    }
}

void ZlRawGrid::readRows(uint32_t firstRow, uint32_t rowCount, float* cells) const {
    if (rowCount == 0) return;
    if (!cells || firstRow >= height_ || rowCount > height_ - firstRow) {
        throw ZlWriteFileException(path_, "rows outside the grid");
    }
    const uint64_t rowBytes = uint64_t{width_} * sizeof(float);
    char* data = reinterpret_cast<char*>(cells);
    uint64_t left = rowBytes * rowCount;
    auto offset = static_cast<off_t>(rowBytes * firstRow);
    // pread may return fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // until the block is full or the file ends.
    while (left > 0) {
        const ssize_t n = ::pread(fd_, data, left, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw ZlWriteFileException(path_, std::strerror(errno));
        if (n == 0) {
            // Past the end: rows never written.
            std::memset(data, 0, left);
            return;
        }
        data += n;
        offset += n;
        left -= static_cast<uint64_t>(n);
    }
}

std::string ZlRawGrid::vrtText(const double geoTransform[6], bool hasNoData, double noData,
                               const std::string& crsWkt) const {
    std::ostringstream vrt;
    // 17 significant digits let a double be read back from the text as exactly the same value.
    vrt.precision(17);
    vrt << "<VRTDataset rasterXSize=\"" << width_ << "\" rasterYSize=\"" << height_ << "\">";
    if (!crsWkt.empty()) vrt << "<SRS>" << zl_geotiff::xmlEscaped(crsWkt) << "</SRS>";
    vrt << "<GeoTransform>";
    for (int i = 0; i < 6; ++i)
        vrt << (i ? ", " : "") << geoTransform[i];
    vrt << "</GeoTransform>";
    vrt << "<VRTRasterBand dataType=\"Float32\" band=\"1\" subClass=\"VRTRawRasterBand\">";
    if (hasNoData) vrt << "<NoDataValue>" << noData << "</NoDataValue>";
    // The offsets repeat the layout writeRows uses: 4 bytes per cell and no gap between rows, so a
    // width of 100 gives a LineOffset of 400. The cells are in the machine's own byte order, which
    // ByteOrder must state.
    vrt << "<SourceFilename relativeToVRT=\"0\">" << zl_geotiff::xmlEscaped(path_)
        << "</SourceFilename>"
        << "<ImageOffset>0</ImageOffset><PixelOffset>4</PixelOffset>"
        << "<LineOffset>" << uint64_t{width_} * sizeof(float) << "</LineOffset>"
        << "<ByteOrder>" << (littleEndian() ? "LSB" : "MSB") << "</ByteOrder>"
        << "</VRTRasterBand></VRTDataset>";
    return vrt.str();
}
