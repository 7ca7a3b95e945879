// Helpers of the host tests: writing a store through SpatialAPI and reading files back with
// GDAL's own API (GeoTIFF driver only).
#pragma once

#include <gdal.h>
#include <gdal_frmts.h>
#include <ogr_spatialref.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gdal/Gdal.h"
#include "host/ATBox.h"
#include "host/GeoCoorSys.h"
#include "host/MapInfoPrjConvertor.h"
#include "host/PrjCoorSys.h"
#include "host/RasterInfo.h"
#include "host/SpatialAPI.h"
#include "host/ZlSystem.h"

namespace host_test {

constexpr float kNoData = -99999.0f;
inline const std::string kUtm12Nad27 =
    "CoordSys Earth Projection 8,62,\"m\",-111, 0, 0.9996, 500000, 0";

inline std::wstring wide(const std::filesystem::path& p) {
    return ZlSystem::Utf8ToWide(p.string());
}

using Dataset = engine::GdalDataset;

inline Dataset openTiff(const std::filesystem::path& path) {
    GDALRegister_GTiff();
    const char* drivers[] = {"GTiff", nullptr};
    return Dataset(GDALOpenEx(path.string().c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers,
                              nullptr, nullptr));
}

// All cells of band 1 (or of its overview `overview` when >= 0), row by row.
inline std::vector<float> readCells(GDALDatasetH ds, int overview = -1) {
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (overview >= 0) band = GDALGetOverview(band, overview);
    const int w = GDALGetRasterBandXSize(band);
    const int h = GDALGetRasterBandYSize(band);
    std::vector<float> cells(static_cast<size_t>(w) * h);
    if (GDALRasterIO(band, GF_Read, 0, 0, w, h, cells.data(), w, h, GDT_Float32, 0, 0) != CE_None) {
        cells.clear();
    }
    return cells;
}

// The profile of every grid file the host writes, as GDAL reads it back: width x height cells
// in one Float32 band, tiles of tileWidth x tileHeight, the cloud-optimised layout
// (LAYOUT=COG, AREA_OR_POINT=Area), DEFLATE with the floating-point predictor, the no-data
// value kNoData; and the place and system of the test grids (utmGrid, cog_test::profileOf):
// outer corner (450000, 4500030), cells of 30, NAD27 / UTM zone 12N.
inline void expectFileProfile(GDALDatasetH ds, int width, int height, int tileWidth,
                              int tileHeight) {
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    EXPECT_EQ(GDALGetRasterXSize(ds), width);
    EXPECT_EQ(GDALGetRasterYSize(ds), height);
    EXPECT_EQ(GDALGetRasterCount(ds), 1);
    EXPECT_EQ(GDALGetRasterDataType(band), GDT_Float32);
    int blockX = 0, blockY = 0;
    GDALGetBlockSize(band, &blockX, &blockY);
    EXPECT_EQ(blockX, tileWidth);
    EXPECT_EQ(blockY, tileHeight);
    const auto structure = [&](const char* key) {
        const char* v = GDALGetMetadataItem(ds, key, "IMAGE_STRUCTURE");
        return std::string(v ? v : "(none)");
    };
    EXPECT_EQ(structure("COMPRESSION"), "DEFLATE");
    EXPECT_EQ(structure("PREDICTOR"), "3");
    EXPECT_EQ(structure("LAYOUT"), "COG");
    const char* area = GDALGetMetadataItem(ds, "AREA_OR_POINT", nullptr);
    EXPECT_STREQ(area ? area : "(none)", "Area");
    int hasNoData = 0;
    EXPECT_EQ(GDALGetRasterNoDataValue(band, &hasNoData), kNoData);
    EXPECT_TRUE(hasNoData);
    double gt[6];
    ASSERT_EQ(GDALGetGeoTransform(ds, gt), CE_None);
    const double expected[6] = {450000.0, 30.0, 0.0, 4500030.0, 0.0, -30.0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(gt[i], expected[i]) << "coefficient " << i;
    OGRSpatialReferenceH srs = GDALGetSpatialRef(ds);
    ASSERT_TRUE(srs);
    EXPECT_STREQ(OSRGetName(srs), "NAD27 / UTM zone 12N");
}

// EPSG system with longitude-first axes.
inline OGRSpatialReference epsg(int code) {
    OGRSpatialReference srs;
    srs.importFromEPSG(code);
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

// The compound of an EPSG horizontal and an EPSG vertical system ("EPSG:26712+7968").
inline OGRSpatialReference compound(int horizontal, int vertical) {
    OGRSpatialReference srs;
    srs.SetFromUserInput(
        ("EPSG:" + std::to_string(horizontal) + "+" + std::to_string(vertical)).c_str());
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

inline bool sameSystem(const OGRSpatialReference& a, const std::string& wkt) {
    OGRSpatialReference b;
    if (b.importFromWkt(wkt.c_str()) != OGRERR_NONE) return false;
    const char* criteria[] = {"CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS",
                              "IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", nullptr};
    return a.IsSame(&b, criteria);
}

struct GridLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tileWidth = 128;
    uint32_t tileHeight = 128;
    ATBox box;
    bool withNoData = true;
};

// A grid of 30 m cells whose north-west cell centre is (450015, 4500015).
inline GridLayout utmGrid(uint32_t width, uint32_t height, uint32_t tile = 128) {
    GridLayout grid;
    grid.width = width;
    grid.height = height;
    grid.tileWidth = width < tile ? width : tile;
    grid.tileHeight = height < tile ? height : tile;
    grid.box.dXmin = 450015.0;
    grid.box.dYmax = 4500015.0;
    grid.box.dXmax = 450015.0 + 30.0 * (width - 1);
    grid.box.dYmin = 4500015.0 - 30.0 * (height - 1);
    return grid;
}

// Creates a store at path and lays out its map as the import does.
inline std::unique_ptr<SpatialAPI> makeStore(const std::filesystem::path& path,
                                             const GridLayout& grid) {
    auto store = std::make_unique<SpatialAPI>();
    if (!store->Create(wide(path), kSpatialDataGrid, nullptr, nullptr, false, false)) {
        return nullptr;
    }
    RasterInfo info(kObjectsFloatGrid);
    info.putExtent(grid.box);
    info.putDataError(0.0);
    const float noData = kNoData;
    info.putNoValue(grid.withNoData ? &noData : nullptr);
    info.putTileWidth(grid.tileWidth);
    info.putTileHeight(grid.tileHeight);
    info.putMapWidth(grid.width);
    info.putMapHeight(grid.height);
    store->AddMapBlank(info);
    return store;
}

// Writes value(row, col) into every cell in blocks of 128 rows, flushing after each block as
// the import does, and finishes with SaveAndFreeCache(true).
inline void fillStore(SpatialAPI& store, const GridLayout& grid,
                      const std::function<float(uint32_t, uint32_t)>& value) {
    std::vector<float> block(static_cast<size_t>(grid.width) * 128);
    for (uint32_t r = 0; r < grid.height; r += 128) {
        const uint32_t n = grid.height - r < 128 ? grid.height - r : 128;
        for (uint32_t i = 0; i < n; ++i) {
            for (uint32_t c = 0; c < grid.width; ++c)
                block[i * grid.width + c] = value(r + i, c);
        }
        store.UpdateRect(0, r, r + n - 1, 0, grid.width - 1, block.data());
        store.FreeCache();
    }
    store.SaveAndFreeCache(true);
}

// The NAD27 / UTM zone 12N records as the import fills them from its clause.
struct Utm12Records {
    GeoCoorSys geo;
    PrjCoorSys prj;
    Utm12Records() { MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, kUtm12Nad27, ""); }
};

}  // namespace host_test
