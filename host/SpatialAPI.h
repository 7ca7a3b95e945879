// The host's raster store: a single-band Float32 GeoTIFF grid, tiled, DEFLATE-compressed with
// the floating-point predictor, with the no-data value, coordinate system and internal
// overview pyramid it is given.
//
// Georeferencing: the extent given to AddMapBlank holds the centres of the corner cells, so
// cell width = (east - west) / (map width - 1), cell height = (north - south) / (map height - 1)
// and the file's outer corner lies half a cell outside: origin x = west - width / 2, origin
// y = north + height / 2. An axis of a single cell (or with an extent that does not increase)
// takes the other axis's cell size, and 1.0 when neither axis gives one.
//
// Failures: Create returns false; every other failure is thrown (ZlCreateFileException from
// AddMapBlank, ZlWriteFileException from the writing calls) so that an incomplete file is
// never taken for a finished one. Results of false there only mean unusable arguments.
#pragma once

#include <memory>

#include "host/VISTRELSpatialAPI.h"

class SpatialAPI : public VISTRELSpatialAPI {
public:
    SpatialAPI();
    // Host-internal: a store around a GeoTIFF already made (the reprojection's output).
    explicit SpatialAPI(std::unique_ptr<ZlGeoTiffStore> store);
    ~SpatialAPI() override;

    // Creates (or empties) the file at path; false when it cannot be created, when kind is not
    // kSpatialDataGrid or when this store already has a file. text1, when set, is stored as
    // the file's description; text2, flag1 and flag2 are unused.
    bool Create(const std::wstring& path, SpatialDataEnum kind, const wchar_t* text1,
                const wchar_t* text2, bool flag1, bool flag2) override;
    // Lays out the raster map (size, extent, no-data value, tiles) in the created file and
    // returns its number, 0. Returns -1 without Create or when the store already has its map;
    // throws ZlCreateFileException for a kind other than kObjectsFloatGrid, an empty size, or
    // a file GDAL cannot make.
    int32_t AddMapBlank(const RasterInfo& info) override;
    // Writes the cells of rows firstRow..lastRow and columns firstCol..lastCol (inclusive)
    // from cells, row by row, lastCol - firstCol + 1 values a row. False for a map other than
    // 0, a rectangle outside the grid or null cells; throws ZlWriteFileException on a failed
    // write (also when the map was never laid out).
    bool UpdateRect(int32_t map, uint32_t firstRow, uint32_t lastRow, uint32_t firstCol,
                    uint32_t lastCol, const float* cells) override;
    // Writes every block in memory to the file and frees it.
    bool FreeCache() override;
    // As FreeCache, the file's directory included; all cells are then on disk. save is
    // accepted for the host's interface: nothing written is ever dropped.
    bool SaveAndFreeCache(bool save) override;
    // Builds the overview pyramid (AVERAGE, halving until the smallest level fits in one
    // tile). progress goes from 0 to scale (100 when scale is not above 0); stop is polled and
    // ends the build early, removing the partial pyramid and returning false. description is
    // left as it is. The three may be null; they are read and written atomically.
    bool MakePyramide(int scale, std::atomic<double>* progress, std::atomic<bool>* stop,
                      ZlTaskText* description) override;

private:
    std::string description_;
};
