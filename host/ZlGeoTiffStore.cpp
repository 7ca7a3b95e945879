/*
 * Writes one Float32 band to a tiled GeoTIFF through the GDAL C API. create() opens the dataset
 * and keeps its handle in dataset_, which writeRect(), flush(), setCrs() and buildOverviews() need
 * and check through requireOpen_(). Those methods set up an ErrorTrap around their GDAL calls, so
 * an error GDAL merely reports is thrown just like a failed result. layout_ holds the tile sizes
 * really used, from which the pyramid's factors are worked out later.
 */
#include "host/ZlGeoTiffStore.h"

#include <cpl_string.h>
#include <gdal.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "host/ZlCreateFileException.h"
#include "host/ZlGdal.h"
#include "host/ZlTestSeams.h"
#include "host/ZlTiling.h"
#include "host/ZlWriteFileException.h"

ZlGeoTiffStore::ZlGeoTiffStore(std::string path) : path_(std::move(path)) {}

ZlGeoTiffStore::~ZlGeoTiffStore() {
    close();
}

void ZlGeoTiffStore::create(const Layout& requested, const std::string& description) {
    zl_gdal::ensureInit();
    // A dataset still open from an earlier create() is closed before the path is written again.
    close();
    if (requested.width == 0 || requested.height == 0) {
        throw ZlCreateFileException(path_, "a grid needs at least one column and one row");
    }
    // GDALCreate() takes int sizes, so the limit has to hold before the casts below.
    if (requested.width > uint32_t{INT_MAX} || requested.height > uint32_t{INT_MAX}) {
        throw ZlCreateFileException(path_, "a grid has at most 2147483647 columns and rows");
    }
    Layout layout = requested;
    // The adjusted sizes go into both the creation options and layout_, so buildOverviews()
    // reckons with the tiles the file has.
    layout.tileWidth = ZlTiling::tileSize(layout.tileWidth, layout.width);
    layout.tileHeight = ZlTiling::tileSize(layout.tileHeight, layout.height);

    zl_gdal::ErrorTrap trap;
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    if (!driver) throw ZlCreateFileException(path_, "GDAL has no GTiff driver");
    const std::string blockX = std::to_string(layout.tileWidth);
    const std::string blockY = std::to_string(layout.tileHeight);
    char** options = nullptr;
    // CSLSetNameValue() may reallocate the list, so its result has to replace the pointer. The
    // list stays ours and is freed after GDALCreate(), before the result is checked, so a failure
    // does not leak it.
    options = CSLSetNameValue(options, "TILED", "YES");
    options = CSLSetNameValue(options, "BLOCKXSIZE", blockX.c_str());
    options = CSLSetNameValue(options, "BLOCKYSIZE", blockY.c_str());
    options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
    options = CSLSetNameValue(options, "PREDICTOR", "3");
    // The compressed size is not known in advance; IF_SAFER picks BigTIFF when the file might
    // outgrow the classic 4 GB limit.
    options = CSLSetNameValue(options, "BIGTIFF", "IF_SAFER");
    GDALDatasetH dataset = GDALCreate(driver, path_.c_str(), static_cast<int>(layout.width),
                                      static_cast<int>(layout.height), 1, GDT_Float32, options);
    CSLDestroy(options);
    if (!dataset) throw ZlCreateFileException(path_, trap.text());
    // Stored before the settings below, so that close() can find the dataset if one of them fails.
    dataset_ = dataset;
    layout_ = layout;

    GDALSetGeoTransform(dataset, layout_.geoTransform);
    if (layout_.hasNoData) GDALSetRasterNoDataValue(GDALGetRasterBand(dataset, 1), layout_.noData);
    if (!description.empty())
        GDALSetMetadataItem(dataset, "TIFFTAG_IMAGEDESCRIPTION", description.c_str(), nullptr);
    // The setters' results are not looked at one by one; the trap gathers their errors. The text
    // is copied before close(), which sets up a trap of its own.
    if (trap.failed()) {
        const std::string detail = trap.text();
        close();
        throw ZlCreateFileException(path_, detail);
    }
}

void ZlGeoTiffStore::requireOpen_(const char* operation) const {
    if (!dataset_) {
        throw ZlWriteFileException(path_, std::string(operation) + ": the grid was not created");
    }
}

void ZlGeoTiffStore::writeRect(uint32_t col, uint32_t row, uint32_t width, uint32_t height,
                               const float* cells) {
    requireOpen_("writing cells");
    zl_gdal::ErrorTrap trap;
    GDALRasterBandH band = GDALGetRasterBand(static_cast<GDALDatasetH>(dataset_), 1);
    // The buffer has the same size as the window, so nothing is resampled, and the two zero
    // spacings mean tightly packed cells, row after row. The const_cast is there because the call
    // takes one pointer type for reading and writing; GF_Write just reads from it.
    const CPLErr result =
        GDALRasterIO(band, GF_Write, static_cast<int>(col), static_cast<int>(row),
                     static_cast<int>(width), static_cast<int>(height), const_cast<float*>(cells),
                     static_cast<int>(width), static_cast<int>(height), GDT_Float32, 0, 0);
    if (result != CE_None || trap.failed()) {
        // The last row is inclusive: row 10 with height 5 reads "rows 10 to 14".
        throw ZlWriteFileException(path_, "writing rows " + std::to_string(row) + " to " +
                                              std::to_string(row + height - 1) + ": " +
                                              trap.text());
    }
}

void ZlGeoTiffStore::flush() {
    requireOpen_("flushing");
    zl_gdal::ErrorTrap trap;
    // The dataset flush writes dirty blocks and the directory; the band flush also drops the
    // band's clean blocks from GDAL's cache, so memory does not grow with the rows written.
    GDALFlushCache(static_cast<GDALDatasetH>(dataset_));
    GDALFlushRasterCache(GDALGetRasterBand(static_cast<GDALDatasetH>(dataset_), 1));
    if (trap.failed()) throw ZlWriteFileException(path_, trap.text());
}

void ZlGeoTiffStore::setCrs(const std::string& wkt) {
    requireOpen_("recording the coordinate system");
    zl_gdal::ErrorTrap trap;
    OGRSpatialReference srs;
    // Empty text skips the parsing and passes a null system below, which records none.
    if (!wkt.empty() && !zl_gdal::fromWkt(wkt, srs)) {
        throw ZlWriteFileException(path_, "the coordinate system to record is not readable");
    }
    GDALSetSpatialRef(static_cast<GDALDatasetH>(dataset_),
                      wkt.empty() ? nullptr : OGRSpatialReference::ToHandle(&srs));
    if (trap.failed()) throw ZlWriteFileException(path_, trap.text());
    flush();
}

bool ZlGeoTiffStore::buildOverviews(double scale, std::atomic<double>* progress,
                                    std::atomic<bool>* stop) {
    requireOpen_("building the pyramid");
    if (progress) progress->store(0.0);
    // A stop already requested returns before the file is touched.
    if (stop && stop->load()) return false;

    std::vector<int> factors;
    for (uint32_t factor : ZlTiling::overviewFactors(layout_.width, layout_.height,
                                                     layout_.tileWidth, layout_.tileHeight)) {
        factors.push_back(static_cast<int>(factor));
    }
    if (!factors.empty()) {
        // Puts the cells written so far on disk before GDAL reads them back for averaging.
        flush();
        zl_gdal::ProgressRelay state{scale, progress, stop};
        zl_gdal::ErrorTrap trap;
        const CPLErr result = GDALBuildOverviews(static_cast<GDALDatasetH>(dataset_), "AVERAGE",
                                                 static_cast<int>(factors.size()), factors.data(),
                                                 0, nullptr, zl_gdal::relayProgress, &state);
        // Tested before result, because a stopped build also comes back from GDAL as an error and
        // would be thrown as a write failure. The trap is cleared for the same reason: the check
        // after the cleanup must see the cleanup's errors alone.
        if (state.stopped) {
            // A partial pyramid would show wrong pictures: take it out again.
            trap.clear();
            // The NONE method with no levels deletes the overviews.
            const CPLErr cleaned = GDALBuildOverviews(static_cast<GDALDatasetH>(dataset_), "NONE",
                                                      0, nullptr, 0, nullptr, nullptr, nullptr);
            if (cleaned != CE_None || trap.failed()) {
                throw ZlWriteFileException(path_, "removing a partial pyramid: " + trap.text());
            }
            flush();
            return false;
        }
        if (result != CE_None || trap.failed()) {
            throw ZlWriteFileException(path_, "building the pyramid: " + trap.text());
        }
        flush();
    }
    // Also reached when no factors were needed, so progress ends at scale for a small grid too.
    if (progress) progress->store(scale);
    return true;
}

// Does nothing without an open dataset, so the destructor may run it again after a failed create()
// or an explicit close().
void ZlGeoTiffStore::close() noexcept {
    if (!dataset_) return;
    zl_gdal::ErrorTrap trap;  // nothing can be reported from here; keep GDAL quiet
    GDALClose(static_cast<GDALDatasetH>(dataset_));
    dataset_ = nullptr;
}
