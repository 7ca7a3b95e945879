// What an imported GeoTIFF says about itself (title, dates, vertical datum, band description,
// unit, statistics), that it is a cloud-optimised GeoTIFF, and the header mends that change
// where cells land or which cells are void.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "host/MapSystem.h"
#include "host/base/ZlIncorrectFileFormatException.h"
#include "tests/common/RealData.h"
#include "tests/host/CogSupport.h"
#include "tests/plugin/PluginTestSupport.h"

using namespace plugin_test;

namespace {

constexpr float kNoData = -99999.0f;

std::string itemOf(GDALDatasetH ds, const char* name) {
    const char* value = GDALGetMetadataItem(ds, name, nullptr);
    return value ? value : "";
}

// The statistics the file records against GDAL's own exact ones of its cells.
void expectRecordedStatisticsAreExact(const std::string& path) {
    host_test::Dataset ds = host_test::openTiff(path);
    ASSERT_TRUE(ds);
    GDALRasterBandH band = GDALGetRasterBand(ds.get(), 1);
    double recorded[4] = {};
    ASSERT_EQ(GDALGetRasterStatistics(band, FALSE, FALSE, &recorded[0], &recorded[1], &recorded[2],
                                      &recorded[3]),
              CE_None)
        << "the file records no statistics";
    const char* validPercent = GDALGetMetadataItem(band, "STATISTICS_VALID_PERCENT", nullptr);
    ASSERT_TRUE(validPercent);
    double exact[4] = {};
    ASSERT_EQ(GDALComputeRasterStatistics(band, FALSE, &exact[0], &exact[1], &exact[2], &exact[3],
                                          nullptr, nullptr),
              CE_None);
    EXPECT_EQ(recorded[0], exact[0]);
    EXPECT_EQ(recorded[1], exact[1]);
    EXPECT_NEAR(recorded[2], exact[2], 1e-6 * std::fabs(exact[2]));
    EXPECT_NEAR(recorded[3], exact[3], 1e-6 * std::fabs(exact[3]) + 1e-9);
    size_t valid = 0;
    const std::vector<float> cells = host_test::readCells(ds.get());
    for (float v : cells)
        valid += v != kNoData;
    EXPECT_NEAR(std::atof(validPercent), 100.0 * valid / cells.size(), 0.01);
}

void expectValidCog(const std::string& path) {
    if (!cog_test::haveValidator()) {
        if (cog_test::onCi()) FAIL() << "python3-gdal's COG validator is missing";
        GTEST_SKIP() << "python3-gdal's COG validator is not installed";
    }
    std::string report;
    EXPECT_EQ(cog_test::validate(path, report), 0) << report;
}

class MetadataTest : public ImportTest {};

TEST_F(MetadataTest, TheRealQuadSaysWhatItIsAndIsACloudOptimisedGeoTiff) {
    REQUIRE_REAL_TRANSFER();
    ZlImportSDTS import;
    ASSERT_TRUE(import.ImportData(sdts_test::realModule("CEL0").string(), dest()));
    host_test::Dataset ds = host_test::openTiff(dest());
    ASSERT_TRUE(ds);
    EXPECT_EQ(itemOf(ds.get(), "TITLE"), "OREGON BASIN, WY-24000");
    EXPECT_EQ(itemOf(ds.get(), "DATA_STRUCTURE"), "DEM");
    EXPECT_EQ(itemOf(ds.get(), "MAP_DATE"), "1997");
    EXPECT_EQ(itemOf(ds.get(), "DATASET_CREATION_DATE"), "2001820");
    EXPECT_EQ(itemOf(ds.get(), "VERTICAL_DATUM"), "NGVD");
    EXPECT_EQ(itemOf(ds.get(), "DATASET_ID").rfind("LAT::", 0), 0u);
    EXPECT_NE(itemOf(ds.get(), "DATASET_ID").find("SCALE:: 24000"), std::string::npos);
    EXPECT_NE(itemOf(ds.get(), "SPATIAL_REFERENCE_COMMENT").find("North American Vertical"),
              std::string::npos);
    GDALRasterBandH band = GDALGetRasterBand(ds.get(), 1);
    EXPECT_STREQ(GDALGetDescription(band), "ELEVATION");
    EXPECT_STREQ(GDALGetRasterUnitType(band), "m");
    ds.reset();
    expectRecordedStatisticsAreExact(dest());
    expectValidCog(dest());
}

TEST_F(MetadataTest, AReprojectedGridCarriesTheMetadataAndItsOwnStatistics) {
    MapSystem wgs84 = MakeMapSystem("EPSG:4326");
    ZlImportSDTS import;
    import.coorSys = wgs84.coorSys.get();
    import.reproject = true;
    sdts::TransferParams params = paramsOf(700, 450);
    params.title = "TWO MASSIFS, CO-24000";
    ASSERT_TRUE(import.ImportData(writeTransfer(params, terrain(700, 450)), dest()));
    host_test::Dataset ds = host_test::openTiff(dest());
    ASSERT_TRUE(ds);
    EXPECT_EQ(itemOf(ds.get(), "TITLE"), "TWO MASSIFS, CO-24000");
    EXPECT_GT(GDALGetOverviewCount(GDALGetRasterBand(ds.get(), 1)), 0) << "a pyramid too";
    ds.reset();
    expectRecordedStatisticsAreExact(dest());
    expectValidCog(dest());
}

TEST_F(MetadataTest, WhatTheTransferDoesNotSayIsLeftOut) {
    struct Case {
        const char* what;
        void (*change)(sdts::TransferParams&);
        std::vector<const char*> absent;
        std::vector<const char*> present;
    } cases[] = {
        {"no identification module",
         [](sdts::TransferParams& p) { p.omitModules.insert("IDEN"); },
         {"TITLE", "DATASET_ID", "DATA_STRUCTURE", "MAP_DATE", "DATASET_CREATION_DATE"},
         {"VERTICAL_DATUM"}},
        {"no vertical attributes",
         [](sdts::TransferParams& p) { p.verticalAttributes = false; },
         {"VERTICAL_DATUM"},
         {"TITLE", "MAP_DATE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sdts::TransferParams params = paramsOf(40, 30);
        c.change(params);
        ZlImportSDTS import;
        const std::string out = dest(std::string(c.what).substr(0, 2) + ".tif");
        ASSERT_TRUE(import.ImportData(writeTransfer(params, terrain(40, 30), c.what), out));
        host_test::Dataset ds = host_test::openTiff(out);
        ASSERT_TRUE(ds);
        for (const char* name : c.absent)
            EXPECT_EQ(itemOf(ds.get(), name), "") << name;
        for (const char* name : c.present)
            EXPECT_NE(itemOf(ds.get(), name), "") << name;
        EXPECT_STREQ(GDALGetRasterUnitType(GDALGetRasterBand(ds.get(), 1)), "m");
        ds.reset();
        expectRecordedStatisticsAreExact(out);
    }
}

TEST_F(MetadataTest, HeaderMends) {
    // BUI32 void values beyond the 32-bit signed range: the void cells become no-data.
    {
        sdts::TransferParams params = paramsOf(5, 4);
        params.format = sdts::CellFormat::BUI32;
        params.voidValues[0] = 4294967295.0;
        params.voidValues[1] = 4294967294.0;
        std::vector<double> cells(20, 3000.0);
        cells[0] = 4294967295.0;
        cells[7] = 4294967294.0;
        ZlImportSDTS import;
        ASSERT_TRUE(import.ImportData(writeTransfer(params, cells, "bui32"), dest("bui32.tif")));
        host_test::Dataset ds = host_test::openTiff(dest("bui32.tif"));
        const std::vector<float> out = host_test::readCells(ds.get());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i], i == 0 || i == 7 ? kNoData : 3000.0f) << "cell " << i;
    }
    // A single cell of 30 m: a 30 x 30 m pixel whose corner lies half a cell outside its centre.
    {
        sdts::TransferParams params = paramsOf(1, 1);
        params.west = 659010;
        params.north = 4929360;
        ZlImportSDTS import;
        ASSERT_TRUE(
            import.ImportData(writeTransfer(params, {1600.0}, "single"), dest("single.tif")));
        host_test::Dataset ds = host_test::openTiff(dest("single.tif"));
        double gt[6];
        ASSERT_EQ(GDALGetGeoTransform(ds.get(), gt), CE_None);
        EXPECT_EQ(gt[0], 659010.0 - 15.0);
        EXPECT_EQ(gt[3], 4929360.0 + 15.0);
        EXPECT_EQ(gt[1], 30.0);
        EXPECT_EQ(gt[5], -30.0);
    }
    // A reference system other than UTM is refused, not placed as a UTM zone.
    {
        sdts::TransferParams params = paramsOf(5, 4);
        params.referenceSystem = "GEO";
        ZlImportSDTS import;
        EXPECT_THROW(import.CanImportFile(writeTransfer(params, terrain(5, 4), "geo")),
                     ZlIncorrectFileFormatException);
    }
}

}  // namespace
