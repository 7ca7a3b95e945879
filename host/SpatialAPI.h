// The host's raster store: a single-band Float32 grid written as a cloud-optimised GeoTIFF in
// the engine's file profile (engine::FileProfile: tiled, DEFLATE-compressed with the
// floating-point predictor), with the no-data value, coordinate system, overview pyramid
// (AVERAGE), metadata and cell statistics it is given.
//
// The rows stream through: each block is compressed on the process's worker pool while the
// caller reads the next one, the overview levels and the statistics are gathered on the way,
// and the file is written whole by Close (header, directories, then the tiles), so nothing is
// read back. Memory grows with the grid's width, not its height. A store kept for a
// reprojection (PrepareForReprojection) holds its rows uncompressed for the warper instead and
// writes no file of its own.
//
// Georeferencing: the extent given to AddMapBlank holds the centres of the corner cells, and
// the file's outer corner lies half a cell outside (engine::GeoTransformOfExtent, with the cell
// sizes the raster description states for an axis of a single cell).
//
// Failures: Create returns false; every other failure is thrown (ZlCreateFileException from
// AddMapBlank, ZlWriteFileException from the writing calls and Close) so that an incomplete
// file is never taken for a finished one. Results of false there only mean unusable
// arguments. After a failure or a stop the file holds nothing; the caller deletes it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/ImportOptions.h"
#include "host/VISTRELSpatialAPI.h"

namespace engine {
class CogWriter;
class RawGrid;
}  // namespace engine
namespace base {
class StopFlag;
class TaskText;
}  // namespace base
namespace engine {
struct CogProfile;
struct GridMetadata;
}  // namespace engine

class SpatialAPI : public VISTRELSpatialAPI {
public:
    SpatialAPI();
    // Host-internal: a store around a GeoTIFF already written (the reprojection's output):
    // getFileName names it and nothing more is written.
    explicit SpatialAPI(const std::string& writtenFile);
    // When every row was written and neither Close, Discard nor a failure has ended the store,
    // writes the file as Close does (a failure then cannot be reported: the file is left
    // empty); otherwise writes nothing more.
    ~SpatialAPI() override;

    // Creates (or empties) the file at path; false when it cannot be created, when kind is not
    // kSpatialDataGrid or when this store already has a file. text1, when set, is recorded as
    // the dataset metadata item TIFFTAG_IMAGEDESCRIPTION (in the GDAL_METADATA tag, as every
    // item; the file has no ImageDescription tag); text2, flag1 and flag2 are unused.
    bool Create(const std::wstring& path, SpatialDataEnum kind, const wchar_t* text1,
                const wchar_t* text2, bool flag1, bool flag2) override;
    // Lays out the raster map (size, extent, no-data value, tiles) and returns its number, 0.
    // Returns -1 without Create or when the store already has its map; throws
    // ZlCreateFileException for a kind other than kObjectsFloatGrid, an empty size or a grid
    // above 2147483647 cells on an axis.
    int32_t AddMapBlank(const RasterInfo& info) override;
    // Takes the cells of rows firstRow..lastRow and columns firstCol..lastCol (inclusive), row
    // by row, lastCol - firstCol + 1 values a row; the cells are copied before it returns.
    // The store takes whole rows (columns 0 to width - 1), in order from row 0, each once: any
    // other rectangle inside the grid throws ZlWriteFileException, as does a failed write (also
    // when the map was never laid out). False for a map other than 0, a rectangle outside the
    // grid or null cells. Blocks while too many earlier rows are still being compressed.
    bool UpdateRect(int32_t map, uint32_t firstRow, uint32_t lastRow, uint32_t firstCol,
                    uint32_t lastCol, const float* cells) override;
    // Nothing is cached beyond the rows being compressed: true once the map is laid out.
    bool FreeCache() override;
    // As FreeCache; save is accepted for the host's interface (nothing written is dropped).
    bool SaveAndFreeCache(bool save) override;
    // Keeps the overview pyramid (AVERAGE, halving until the smallest level fits in one tile)
    // for the file. Its levels were averaged while the rows came in, so this only completes
    // them: description (when set) becomes engine::kTaskBuildingOverviews and progress goes from 0
    // to scale (100 when scale is not above 0). stop is polled: once set, no pyramid is kept and
    // false is returned. Needs every row written (false otherwise). The three are read and
    // written atomically and may be null; they stay in use until Close, which reports its
    // writing through them, so the caller keeps them alive until then.
    bool MakePyramide(int scale, std::atomic<double>* progress, base::StopFlag* stop,
                      base::TaskText* description) override;

    // Host additions. What the file says about itself, written with it: a dataset metadata
    // item (an empty value removes it), the band's description, its unit type ("m") and the
    // vertical system of its heights (an EPSG code, engine::VerticalSystemCode; 0 for none), which
    // the file's coordinate system carries as its vertical part, also once reprojected.
    void putMetadataItem(const std::string& name, const std::string& value);
    void putBandDescription(const std::string& description);
    void putUnitType(const std::string& unitType);
    void putVerticalSystem(int epsgCode);
    // How the file is written (compression and its level; the tiles and no-data value are the
    // raster description's): the file profile's defaults unless set before AddMapBlank.
    void putEncoding(const engine::ImportOptions::Encoding& encoding) { encoding_ = encoding; }

    // The grid is to be reprojected, not written: the rows are kept uncompressed for the
    // warper in a temporary file beside the store's, and the store's own file stays as Create
    // left it. Only before the first row is written; false afterwards (or without a map).
    bool PrepareForReprojection();

    // Writes the file once every row is written: the coordinate system, metadata, statistics
    // of the valid cells and, after MakePyramide, the overview levels; with the description,
    // progress and stop that MakePyramide was given (the description becomes
    // engine::kTaskWritingFile, the progress goes from 0 to its scale again, a stop ends the
    // writing promptly). True when the file is complete (or there is nothing to write: a store kept
    // for reprojection, or one already closed); false when stopped, the file then emptied.
    // Throws ZlWriteFileException when rows are missing or the file cannot be written. Every
    // later call but the destructor refuses to write.
    bool Close();

    // Ends the store without writing its file (a failed or stopped import): the work in
    // progress is dropped and the file holds nothing; the caller deletes it.
    void Discard() noexcept;

    // Host-internal, for the reprojection and the mosaic: the laid-out grid (null before
    // AddMapBlank), the recorded metadata, and the uncompressed rows of a store kept for
    // reprojection (null otherwise, and before the first row).
    const engine::CogProfile* layout() const { return layout_.get(); }
    const engine::GridMetadata& metadata() const { return *metadata_; }
    const engine::RawGrid* reprojectionSource() const { return raw_.get(); }
    // True when every row of the map has been written.
    bool complete() const;

private:
    void fail_() noexcept;
    bool finish_(bool reportProgress);

    engine::ImportOptions::Encoding encoding_;
    std::unique_ptr<engine::CogProfile> layout_;
    std::unique_ptr<engine::GridMetadata> metadata_;
    std::unique_ptr<engine::CogWriter> writer_;
    std::unique_ptr<engine::RawGrid> raw_;
    bool prepared_ = false;   // PrepareForReprojection: rows go to raw_
    bool ended_ = false;      // closed, failed or stopped: nothing more is written
    bool written_ = false;    // the file is complete
    bool pyramid_ = false;    // MakePyramide kept the levels
    uint32_t rowsTaken_ = 0;  // rows 0 .. rowsTaken_ - 1 have been written
    int pyramidScale_ = 100;
    std::atomic<double>* progress_ = nullptr;
    base::StopFlag* stop_ = nullptr;
    base::TaskText* description_ = nullptr;
};
