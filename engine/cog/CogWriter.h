// The COG engine: writes one single-band Float32 grid as a cloud-optimised GeoTIFF while its rows
// stream in. Tiles are compressed (floating-point predictor, DEFLATE at the profile's level) on the
// process's worker pool while the caller produces the next rows; overview levels (GDAL's AVERAGE,
// each level from the one above it) and the statistics of the valid cells are computed on the way,
// so nothing is ever read back. Compressed tiles wait in memory up to a budget and beyond it in
// a nameless temporary file in the destination's directory; finish() then writes the whole
// file at once: header and GDAL's COG structural metadata, every directory, the tile data
// (smallest overview first, each tile with its size before it and its last 4 bytes after it).
// The bytes written depend only on the rows and settings, never on threads or timing.
//
// A writer is used from one thread. Nothing is written to the destination before finish().
// Failures throw ZlWriteFileException naming the destination and the system's reason (a full
// disk, a file size limit, an I/O error); after a failure, a stop or abort() the destination
// holds nothing (it is truncated to 0 bytes when it exists; the caller deletes it), no
// temporary file is left and the writer accepts no more calls but abort().
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/ImportOptions.h"

namespace base {
class StopFlag;
}  // namespace base

namespace engine {

class CogEncoding;
class WorkerPool;
struct CogWriterImp;
struct GridMetadata;

// The grid a writer lays out: its size, tiles, georeferencing, no-data value and what it computes.
struct CogProfile {
    uint32_t width = 0;
    uint32_t height = 0;
    // Rounded up to a multiple of 16 and capped at the grid's size rounded up likewise
    // (Tiling::tileSize); 0 asks for 128.
    uint32_t tileWidth = 128;
    uint32_t tileHeight = 128;
    // Outer corner and cell size as GDAL orders them: x0, dx, rotation, y0, rotation, dy.
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    bool hasNoData = false;
    double noData = 0.0;  // cells equal to it (as a float) count as empty
    // Computes the overview levels while the rows stream in (Tiling::overviewFactors).
    bool computeOverviews = true;
    // Bytes of compressed tiles kept in memory before they go to the temporary file.
    size_t memoryBudget = size_t{16} << 20;
    // BigTIFF only when an offset needs 64 bits (known at finish), or always.
    bool alwaysBigTiff = false;
    // The tiles' compression and its level (ImportOptions::Encoding; FileProfile fills both).
    Compression compression = ImportOptions::Encoding().compression;
    int level = ImportOptions::Encoding().level;
};

class CogWriter {
public:
    // The DEFLATE levels the writer takes (libdeflate's).
    static constexpr int kMinLevel = 1;
    static constexpr int kMaxLevel = 12;

    // path in UTF-8; encoding: the GeoKeys and GDAL_METADATA text of the file (kept by
    // reference: it outlives the writer); pool: where the tiles are compressed (null: the
    // process's pool, which is what every writer but a test's or a benchmark's uses). Throws
    // ZlWriteFileException for an empty grid, one above 2^31 - 1 cells on an axis or a level
    // outside kMinLevel to kMaxLevel.
    CogWriter(std::string path, const CogProfile& profile, const CogEncoding& encoding,
              WorkerPool* pool = nullptr);
    // abort() unless finish() succeeded.
    ~CogWriter();
    CogWriter(const CogWriter&) = delete;
    CogWriter& operator=(const CogWriter&) = delete;

    // The profile with its tile sizes rounded.
    const CogProfile& profile() const;
    // Overview levels the file gets when finish() is asked for them (0 when none are computed).
    uint32_t overviewCount() const;

    // Takes rows firstRow .. firstRow + rowCount - 1, width cells each, row by row. Rows come in
    // order from row 0, each once: anything else (and null cells) throws ZlWriteFileException,
    // as does a failure of the work already handed out (a full disk while spilling). The cells
    // are copied before the call returns. Blocks while a few rows of tiles are still being
    // compressed, so memory stays bounded by the grid's width.
    void writeRows(uint32_t firstRow, uint32_t rowCount, const float* cells);

    // The number of the grid's valid cells (those its statistics count), once every row has
    // been written (otherwise ZlWriteFileException): waits for the rows still being compressed.
    // Before finish(), so that a caller can refuse a grid before anything is written.
    uint64_t validCells();

    // Settings recorded by finish(); each replaces what was set before. The coordinate system
    // as WKT ("" for none) throws ZlWriteFileException when the encoding cannot read it. The
    // vertical system of the heights (an EPSG code, 0 for none) makes the file's system the
    // compound of the two (the encoding's GeoKeys of both); it is written only with a
    // horizontal system, and one the encoding cannot join to it throws ZlWriteFileException.
    void setCrs(const std::string& wkt);
    void setVerticalSystem(int epsgCode);
    void setMetadataItem(const std::string& name, const std::string& value);
    void setBandDescription(const std::string& description);
    void setUnitType(const std::string& unitType);
    // All four from a grid's metadata: each item in order, its band description, unit type
    // and vertical system.
    void setMetadata(const GridMetadata& metadata);

    // Writes the file, once every row has been written (otherwise ZlWriteFileException), with
    // the overview levels when withOverviews (ZlWriteFileException when the profile did not
    // compute them) and the statistics of the valid cells. progress, when set, rises from 0 to
    // scale while the file is written; stop, when set, is polled and ends the call promptly:
    // false is returned and the destination emptied. True when the file is complete. Throws
    // ZlWriteFileException on any failure.
    bool finish(bool withOverviews, std::atomic<double>* progress, base::StopFlag* stop,
                double scale = 100.0);

    // Once finish() has succeeded: the extremes of the valid cells, as the file records them;
    // false when it has none.
    bool validRange(double& minimum, double& maximum) const;

    // Drops everything: the work in progress is cancelled, the temporary file closed, the
    // destination emptied when it exists. Also the way to end a writer after a failure.
    void abort() noexcept;

private:
    std::unique_ptr<CogWriterImp> imp_;
};

}  // namespace engine
