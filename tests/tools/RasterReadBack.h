// A raster the program wrote (GeoTIFF or PNG), read whole through GDAL for the program tests:
// its grid, metadata, coordinate system and every band's cells.
#pragma once

#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_frmts.h>
#include <ogr_srs_api.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tools_test {

struct Raster {
    int width = 0;
    int height = 0;
    int bands = 0;
    double geoTransform[6] = {};
    std::vector<std::vector<float>> cells;     // per band, row-major
    std::map<std::string, std::string> items;  // the default domain's metadata
    std::string unitType;                      // band 1's
    bool hasNoData = false;                    // band 1's no-data value
    double noData = 0.0;
    std::string crsName;
    std::string wkt;         // WKT2_2019; "" without a system
    int verticalSystem = 0;  // the EPSG code of its vertical part; 0 when none

    std::string item(const char* name) const { return items.count(name) ? items.at(name) : ""; }
    float at(int band, int column, int row) const {
        return cells[band][static_cast<size_t>(row) * width + column];
    }
};

// GDAL's GeoTIFF and PNG drivers, registered once.
inline void RegisterRasterDrivers() {
    static const bool registered = [] {
        GDALRegister_GTiff();
        GDALRegister_PNG();
        return true;
    }();
    (void)registered;
}

inline Raster ReadRaster(const std::filesystem::path& path) {
    RegisterRasterDrivers();
    Raster r;
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    EXPECT_NE(ds, nullptr) << path;
    if (!ds) return r;
    r.width = GDALGetRasterXSize(ds);
    r.height = GDALGetRasterYSize(ds);
    r.bands = GDALGetRasterCount(ds);
    GDALGetGeoTransform(ds, r.geoTransform);
    for (char** item = GDALGetMetadata(ds, nullptr); item && *item; ++item) {
        const std::string text = *item;
        const size_t eq = text.find('=');
        if (eq != std::string::npos) r.items[text.substr(0, eq)] = text.substr(eq + 1);
    }
    if (OGRSpatialReferenceH srs = GDALGetSpatialRef(ds)) {
        r.crsName = OSRGetName(srs) ? OSRGetName(srs) : "";
        const char* code = OSRGetAuthorityCode(srs, "VERT_CS");
        r.verticalSystem = code ? std::atoi(code) : 0;
        char* wkt = nullptr;
        const char* options[] = {"FORMAT=WKT2_2019", nullptr};
        if (OSRExportToWktEx(srs, &wkt, options) == OGRERR_NONE && wkt) r.wkt = wkt;
        CPLFree(wkt);
    }
    for (int b = 1; b <= r.bands; ++b) {
        GDALRasterBandH band = GDALGetRasterBand(ds, b);
        if (b == 1) {
            r.unitType = GDALGetRasterUnitType(band);
            int hasNoData = FALSE;
            r.noData = GDALGetRasterNoDataValue(band, &hasNoData);
            r.hasNoData = hasNoData != FALSE;
        }
        std::vector<float> cells(static_cast<size_t>(r.width) * r.height);
        EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, r.width, r.height, cells.data(), r.width,
                               r.height, GDT_Float32, 0, 0),
                  CE_None);
        r.cells.push_back(std::move(cells));
    }
    GDALClose(ds);
    return r;
}

}  // namespace tools_test
