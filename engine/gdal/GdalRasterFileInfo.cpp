// The GDAL half's read-back of a GeoTIFF (engine::ReadRasterFileInfo).
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <memory>

#include "base/PathBytes.h"
#include "engine/gdal/Gdal.h"
#include "engine/gdal/GdalHalfImp.h"
#include "engine/services/RasterFileInfo.h"
#include "engine/services/Systems.h"

namespace engine {

// Opens a GeoTIFF read-only and gathers its size, placement, no-data value, system, block layout,
// value range and texts into a local record. That record is copied to the caller's only at the
// end, so when the file cannot be opened as a GeoTIFF or has no band, the result is false and the
// caller's record stays untouched. Band facts come from band 1 alone.
bool GdalHalfImp::readRasterFileInfo(const std::wstring& path, RasterFileInfo& out) const {
    ensureInit();
    GdalErrorTrap trap;
    const char* drivers[] = {"GTiff", nullptr};
    std::unique_ptr<GDALDataset> dataset(GDALDataset::FromHandle(
        GDALOpenEx(base::WideToBytes(path).c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers,
                   nullptr, nullptr)));
    if (!dataset || dataset->GetRasterCount() < 1) return false;
    // The dataset owns the band, so this pointer is good only while the dataset lives.
    GDALRasterBand* band = dataset->GetRasterBand(1);

    RasterFileInfo info;
    info.width = dataset->GetRasterXSize();
    info.height = dataset->GetRasterYSize();
    if (dataset->GetGeoTransform(info.geoTransform) != CE_None) {
        const double identity[6] = {0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
        std::copy(identity, identity + 6, info.geoTransform);
    }
    int hasNoData = FALSE;
    info.noData = band->GetNoDataValue(&hasNoData);
    info.hasNoData = hasNoData != FALSE;
    // GDAL returns a placeholder when the band has no no-data value; zero replaces it, so
    // hasNoData must be checked before noData is used.
    if (!info.hasNoData) info.noData = 0.0;
    if (const OGRSpatialReference* srs = dataset->GetSpatialRef()) {
        info.crsWkt = toWkt(*srs);
        info.crsName = engine::SystemDisplayName(info.crsWkt);
    }
    int blockX = 0;
    int blockY = 0;
    band->GetBlockSize(&blockX, &blockY);
    info.blockWidth = blockX;
    info.blockHeight = blockY;
    info.overviewCount = band->GetOverviewCount();
    double minMax[2] = {0.0, 0.0};
    trap.clear();
    // The statistics the file records (the host's files record exact ones), else exact
    // extremes read from the cells; neither when every cell is no-data.
    double mean = 0.0;
    double stdDev = 0.0;
    // The two FALSE arguments refuse approximate statistics and forbid a scan, so this call
    // succeeds only on exact recorded ones.
    if (band->GetStatistics(FALSE, FALSE, &minMax[0], &minMax[1], &mean, &stdDev) == CE_None) {
        info.hasValid = true;
        info.minValue = minMax[0];
        info.maxValue = minMax[1];
    } else if (trap.clear(), band->ComputeRasterMinMax(FALSE, minMax) == CE_None) {
        info.hasValid = true;
        info.minValue = minMax[0];
        info.maxValue = minMax[1];
    }
    if (const char* compression = dataset->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE")) {
        info.compression = compression;
    }
    if (const char* title = dataset->GetMetadataItem("TITLE")) info.title = title;
    if (const char* description = band->GetDescription()) info.bandDescription = description;
    if (const char* unit = band->GetUnitType()) info.unitType = unit;
    out = info;
    return true;
}

}  // namespace engine
