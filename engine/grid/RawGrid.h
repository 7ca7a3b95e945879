// An uncompressed single-band Float32 grid in a private file beside the store, written row
// block by row block and read by GDAL as a raw VRT band (the GDAL half's RawGridVrt). The grids
// that GDAL's warper and the mosaic read (a store kept for reprojection, a mosaic's members, which
// the plug-in's TransferGrid reads a transfer into) wait here uncompressed, so nothing compressed
// is written only to be read back.
//
// The file is made as "zlg" + six random characters + ".raw" in the given directory and is
// gone with the object; where the system can name a file by its open descriptor it has no
// name at all after construction (GDAL then reads it by the descriptor's name). Nothing else
// is written. Failures throw ZlCreateFileException (the file cannot be made) or
// ZlWriteFileException (a write or read fails: full disk, size limit), with the system's error
// and the name the file was made under.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

class RawGrid {
public:
    // directory in UTF-8 ("" is the current directory).
    RawGrid(const std::string& directory, uint32_t width, uint32_t height);
    ~RawGrid();
    RawGrid(const RawGrid&) = delete;
    RawGrid& operator=(const RawGrid&) = delete;

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    // Writes rows firstRow .. firstRow + rowCount - 1, width cells each, row by row. Rows may
    // come in any order; rows never written read as 0.
    void writeRows(uint32_t firstRow, uint32_t rowCount, const float* cells);

    // Reads rows firstRow .. firstRow + rowCount - 1 into cells (width cells each, row by
    // row); rows never written read as 0. ZlWriteFileException when the file cannot be read.
    void readRows(uint32_t firstRow, uint32_t rowCount, float* cells) const;

    // What a reader of the file opens: its name, or the name of its descriptor. Rows are
    // Float32 cells in the machine's byte order, width() a row, from offset 0.
    const std::string& path() const { return path_; }

private:
    std::string path_;  // what GDAL reads: the made name, or the descriptor's
    std::string name_;  // the name it was made under, for messages
    int fd_ = -1;
    bool named_ = true;  // the file has a name in its directory
    uint32_t width_;
    uint32_t height_;
};

}  // namespace engine
