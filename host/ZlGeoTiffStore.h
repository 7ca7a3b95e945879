// Host-internal: one single-band Float32 GeoTIFF grid written through GDAL, in the profile of
// the host's raster store: tiled, DEFLATE with the floating-point predictor, optional no-data
// value, optional coordinate system, internal AVERAGE overviews. Used by SpatialAPI and by the
// reprojection tool for its output, so both write the same profile. Write failures reported by
// GDAL are thrown as ZlWriteFileException; nothing is kept in memory beyond GDAL's block cache,
// which flush() empties.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class ZlGeoTiffStore {
public:
    struct Layout {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t tileWidth = 128;   // rounded up to a multiple of 16 by create()
        uint32_t tileHeight = 128;  // likewise
        double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
        bool hasNoData = false;
        double noData = 0.0;
    };

    // path in UTF-8; nothing is opened yet.
    explicit ZlGeoTiffStore(std::string path);
    // Closes the file (see close()).
    ~ZlGeoTiffStore();
    ZlGeoTiffStore(const ZlGeoTiffStore&) = delete;
    ZlGeoTiffStore& operator=(const ZlGeoTiffStore&) = delete;

    const std::string& path() const { return path_; }
    bool isOpen() const { return dataset_ != nullptr; }
    const Layout& layout() const { return layout_; }

    // Makes the GeoTIFF at path (replacing any file there) with the given layout; description,
    // when not empty, is stored as TIFFTAG_IMAGEDESCRIPTION. Throws ZlCreateFileException.
    void create(const Layout& layout, const std::string& description);
    // Writes width x height cells (row by row) at column col, row row. Throws
    // ZlWriteFileException on a failed write; the rectangle must lie inside the grid.
    void writeRect(uint32_t col, uint32_t row, uint32_t width, uint32_t height, const float* cells);
    // Writes every cached block and the file's directory to disk and empties the cache.
    // Throws ZlWriteFileException.
    void flush();
    // Records the coordinate system given as WKT ("" records none) and writes it at once.
    // Throws ZlWriteFileException.
    void setCrs(const std::string& wkt);
    // Builds the internal overview pyramid: AVERAGE, factors 2, 4, 8, ... until the smallest
    // level fits in one tile (none for a grid that already does). progress, when set, goes
    // from 0 to scale; stop, when set, is polled and stops the build: the partial pyramid is
    // then removed and false returned. Throws ZlWriteFileException on a write failure.
    bool buildOverviews(double scale, std::atomic<double>* progress, std::atomic<bool>* stop);
    // Closes the file, writing what is left; failures at this point cannot be reported, so
    // callers flush() first.
    void close() noexcept;

    // The GDALDatasetH of the open file, for host code that reads it through GDAL.
    void* dataset() const { return dataset_; }

private:
    void requireOpen_(const char* operation) const;

    std::string path_;
    void* dataset_ = nullptr;
    Layout layout_;
};
