// What an imported GeoTIFF says about itself (title, dates, vertical datum, band description,
// unit, statistics, the quality report), that it is a cloud-optimised GeoTIFF, the header
// mends that change where cells land or which cells are void, and what the import does to
// the heights when asked (their unit, their vertical datum) and refuses to do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <ogr_srs_api.h>

#include "base/ZlIncorrectFileFormatException.h"
#include "host/MapSystem.h"
#include "tests/common/RealData.h"
#include "tests/host/CogSupport.h"
#include "tests/plugin/PluginTestSupport.h"

using namespace plugin_test;

namespace {

// Imports transfers, most of them generated, and reopens the resulting GeoTIFF with GDAL to
// compare its items, cells, georeferencing and statistics with what the transfer held. A typical
// test fills TransferParams, writes the transfer, runs ImportData and reads the output through
// host_test. Tests close their own dataset before handing the path to the statistics or COG
// helper, which opens the file afresh. Void cells are expected to hold exactly this value, which a
// float represents without rounding, so plain comparison is enough.
constexpr float kNoData = -99999.0f;

// A missing item and an empty one both come back as an empty string, and the checks for absence
// rely on that. The text is copied, so the result stays usable after the dataset is closed or the
// item is set again.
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
    // With both flags false GDAL neither accepts approximate statistics nor computes missing ones,
    // so CE_None proves that the file itself carries them.
    ASSERT_EQ(GDALGetRasterStatistics(band, FALSE, FALSE, &recorded[0], &recorded[1], &recorded[2],
                                      &recorded[3]),
              CE_None)
        << "the file records no statistics";
    // Read before GDALComputeRasterStatistics sets the item anew, which frees the text the
    // band handed out.
    const char* recordedValid = GDALGetMetadataItem(band, "STATISTICS_VALID_PERCENT", nullptr);
    // Must stop here on null, since atof would read through the pointer.
    ASSERT_TRUE(recordedValid);
    const double validPercent = std::atof(recordedValid);
    double exact[4] = {};
    ASSERT_EQ(GDALComputeRasterStatistics(band, FALSE, &exact[0], &exact[1], &exact[2], &exact[3],
                                          nullptr, nullptr),
              CE_None);
    // Minimum and maximum are cell values and have to match exactly. Mean and deviation are sums
    // over many cells, so they get a relative tolerance of one millionth.
    EXPECT_EQ(recorded[0], exact[0]);
    EXPECT_EQ(recorded[1], exact[1]);
    EXPECT_NEAR(recorded[2], exact[2], 1e-6 * std::fabs(exact[2]));
    // A flat grid has a deviation of 0, for which the relative part of the tolerance is 0 too; the
    // small constant leaves room for rounding there.
    EXPECT_NEAR(recorded[3], exact[3], 1e-6 * std::fabs(exact[3]) + 1e-9);
    size_t valid = 0;
    const std::vector<float> cells = host_test::readCells(ds.get());
    for (float v : cells)
        valid += v != kNoData;
    // With 3 voids among 1200 cells, for example, 1197 are valid and the file should say 99.75.
    EXPECT_NEAR(validPercent, 100.0 * valid / cells.size(), 0.01);
}

// FAIL and GTEST_SKIP return from this helper only, and the calling test runs on after them. The
// callers therefore make this their last check. A missing validator is an error on CI but only a
// skip elsewhere, so the check cannot silently drop out of the CI runs.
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
    // Searching backwards from position 0 can match only at the very start, so comparing rfind
    // with 0 is a starts-with test, here and below.
    EXPECT_EQ(itemOf(ds.get(), "DATASET_ID").rfind("LAT::", 0), 0u);
    EXPECT_NE(itemOf(ds.get(), "DATASET_ID").find("SCALE:: 24000"), std::string::npos);
    EXPECT_NE(itemOf(ds.get(), "SPATIAL_REFERENCE_COMMENT").find("North American Vertical"),
              std::string::npos);
    GDALRasterBandH band = GDALGetRasterBand(ds.get(), 1);
    EXPECT_STREQ(GDALGetDescription(band), "ELEVATION");
    EXPECT_STREQ(GDALGetRasterUnitType(band), "m");
    // The quality report: the five modules' texts as they stand, and the facts read from them.
    EXPECT_EQ(itemOf(ds.get(), "LINEAGE").rfind("CONVERSION TO SDTS: This DEM was converted", 0),
              0u);
    EXPECT_NE(itemOf(ds.get(), "LINEAGE").find("\nDEM LEVEL-1\nDEM LEVEL 1 means: DEM created"),
              std::string::npos);
    EXPECT_NE(itemOf(ds.get(), "POSITIONAL_ACCURACY").find("(x,y,z) is (0, 0, 1)"),
              std::string::npos);
    // Compared whole, including the blank before the line break, to show that module texts are not
    // trimmed or joined up.
    EXPECT_EQ(itemOf(ds.get(), "ATTRIBUTE_ACCURACY"),
              "No Attribute Accuracy to report.  See Positional Accuracy module, \nbecause the "
              "cell values are elevation measurements.");
    EXPECT_EQ(itemOf(ds.get(), "LOGICAL_CONSISTENCY").rfind("EDGE MATCH STATUS: West(1)", 0), 0u);
    EXPECT_EQ(itemOf(ds.get(), "COMPLETENESS").rfind("VOID AREAS: No void areas.\nThe 7.5", 0), 0u);
    EXPECT_EQ(itemOf(ds.get(), "DEM_LEVEL"), "1");
    // The third number of the (x,y,z) triple checked above, as the transfer gives it, since no
    // unit conversion was asked for.
    EXPECT_EQ(itemOf(ds.get(), "VERTICAL_RMSE"), "1");
    EXPECT_EQ(itemOf(ds.get(), "EDGE_MATCH"), "West 1, North 3, East 3, South 3");
    // Nothing was done to the heights.
    EXPECT_EQ(itemOf(ds.get(), "UNIT_CONVERSION"), "");
    // Empty means the item is absent: both are written only when the heights were really changed.
    EXPECT_EQ(itemOf(ds.get(), "VERTICAL_DATUM_SHIFT"), "");
    // Closes this handle before the helpers open the same file.
    ds.reset();
    expectRecordedStatisticsAreExact(dest());
    expectValidCog(dest());
}

TEST_F(MetadataTest, AReprojectedGridCarriesTheMetadataAndItsOwnStatistics) {
    MapSystem wgs84 = MakeMapSystem("EPSG:4326");
    ZlImportSDTS import;
    import.coorSys = wgs84.coorSys.get();
    import.reproject = true;
    // Large enough for the result to get overviews, which is checked below. The size given here
    // and the one given to terrain must agree.
    sdts::TransferParams params = paramsOf(700, 450);
    params.title = "TWO MASSIFS, CO-24000";
    ASSERT_TRUE(import.ImportData(writeTransfer(params, terrain(700, 450)), dest()));
    host_test::Dataset ds = host_test::openTiff(dest());
    ASSERT_TRUE(ds);
    EXPECT_EQ(itemOf(ds.get(), "TITLE"), "TWO MASSIFS, CO-24000");
    EXPECT_GT(GDALGetOverviewCount(GDALGetRasterBand(ds.get(), 1)), 0) << "a pyramid too";
    ds.reset();
    // Compares with the cells of the output, so statistics carried over from the grid before
    // reprojection would show up.
    expectRecordedStatisticsAreExact(dest());
    expectValidCog(dest());
}

TEST_F(MetadataTest, WhatTheTransferDoesNotSayIsLeftOut) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(sdts::TransferParams&);
        std::vector<const char*> absent;
        std::vector<const char*> present;
    } cases[] = {
        {"no identification module, no quality modules",
         [](sdts::TransferParams& p) { p.omitModules.insert("IDEN"); },
         {"TITLE", "DATASET_ID", "DATA_STRUCTURE", "MAP_DATE", "DATASET_CREATION_DATE", "LINEAGE",
          "POSITIONAL_ACCURACY", "ATTRIBUTE_ACCURACY", "LOGICAL_CONSISTENCY", "COMPLETENESS",
          "DEM_LEVEL", "VERTICAL_RMSE", "EDGE_MATCH", "UNIT_CONVERSION", "VERTICAL_DATUM_SHIFT"},
         {"VERTICAL_DATUM"}},
        {"quality texts that state none of the facts",
         [](sdts::TransferParams& p) {
             // The texts exist and are carried over, but they hold no level, error figure or edge
             // status to extract. ATTRIBUTE_ACCURACY is absent for another reason: no module is
             // given for it.
             p.qualityTexts = {{"DQHL", {"CONVERSION TO SDTS"}}, {"DQPA", {"ACCURACY: none"}}};
         },
         {"DEM_LEVEL", "VERTICAL_RMSE", "EDGE_MATCH", "ATTRIBUTE_ACCURACY"},
         {"LINEAGE", "POSITIONAL_ACCURACY", "TITLE"}},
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
        // The unit is expected in every case, even without the vertical attributes, so it does not
        // depend on what the cases take away.
        EXPECT_STREQ(GDALGetRasterUnitType(GDALGetRasterBand(ds.get(), 1)), "m");
        ds.reset();
        expectRecordedStatisticsAreExact(out);
    }
}

// What the import does to the heights when asked, cell for cell against the transfer's own
// values: the unit converted (the US survey foot), NGVD 1929 raised to NAVD 1988 by the shift
// the transfer states, voids left void, the statistics of the cells written, and all of it
// recorded (unit type, vertical system, items).
TEST_F(MetadataTest, TheHeightsAsAsked) {
    // About 0.3048006 m. The international foot of 0.3048 m would fail the exact cell comparison
    // below.
    constexpr double kFoot = 1200.0 / 3937.0;
    // Names the old datum but gives no amount. The case using it is already on NAVD 1988, which
    // shows that no stated shift is needed there.
    const char* const kNoShift = "National Geodetic Vertical Datum 1929";
    struct Case {
        const char* what;
        const char* unit;     // the transfer's DDSH UNIT and DDOM ADMU
        const char* datum;    // its VDAT
        const char* comment;  // its XREF COMT; null: the USGS text, +1.09
        // The first member is the unit wanted, empty to keep the transfer's own; the second asks
        // for heights on NAVD 1988.
        engine::ImportOptions::Heights request;
        // The offset is added after scaling and so is in the file's unit. For metres to feet on
        // NAVD 1988, a cell of 100 becomes 100 / kFoot + 1.09 / kFoot, about 331.66.
        double scale, offset;  // what each valid cell goes through
        const char* unitType;
        // The EPSG code depends on datum and unit together: NGVD gives 7968 in metres and 5702 in
        // feet, NAVD 5703 in metres and 6360 in feet. A unit or datum without such a pair gives 0.
        int vertical;  // the file's vertical system, 0 for none
        const char* verticalDatum;
        // An error is a difference, so it is scaled but never shifted: 1 ft becomes 0.304801 m,
        // and raising the datum alone leaves it at 1. Six significant digits are written.
        const char* rmse;  // the quality report's 1 (in the transfer's unit) in the file's
        // Whether something was done, not whether it was asked for: the transfer already on NAVD
        // 1988 gets the request but expects no shift.
        bool converted, shifted;
    } cases[] = {
        {"metres kept", "METERS", "NGVD", nullptr, {}, 1, 0, "m", 7968, "NGVD", "1", false, false},
        {"feet kept", "FEET", "NGVD", nullptr, {}, 1, 0, "ft", 5702, "NGVD", "1", false, false},
        {"feet to metres",
         "FEET",
         "NGVD",
         nullptr,
         {"m", false},
         kFoot,
         0,
         "m",
         7968,
         "NGVD",
         "0.304801",
         true,
         false},
        {"metres to feet on NAVD 1988",
         "METERS",
         "NGVD",
         nullptr,
         {"ft", true},
         1 / kFoot,
         1.09 / kFoot,
         "ft",
         6360,
         "NAVD",
         "3.28083",
         true,
         true},
        {"feet raised to NAVD 1988",
         "FEET",
         "NGVD",
         nullptr,
         {"", true},
         1,
         1.09 / kFoot,
         "ft",
         6360,
         "NAVD",
         "1",
         false,
         true},
        {"NAVD 1988 passes unchanged",
         "METERS",
         "NAVD",
         kNoShift,
         {"", true},
         1,
         0,
         "m",
         5703,
         "NAVD",
         "1",
         false,
         false},
        {"decimetres to metres",
         "DECIMETERS",
         "NGVD",
         nullptr,
         {"m", false},
         0.1,
         0,
         "m",
         7968,
         "NGVD",
         "0.1",
         true,
         false},
        {"decimetres have no EPSG system",
         "DECIMETERS",
         "NGVD",
         nullptr,
         {},
         1,
         0,
         "dm",
         0,
         "NGVD",
         "1",
         false,
         false},
        {"an unknown datum keeps the horizontal system",
         "METERS",
         "LMSL",
         nullptr,
         {},
         1,
         0,
         "m",
         0,
         "LMSL",
         "1",
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sdts::TransferParams params = paramsOf(40, 30);
        params.unit = c.unit;
        params.verticalDatum = c.datum;
        // A null leaves the default comment, from which the shift of 1.09 m is read.
        if (c.comment) params.comment = c.comment;
        // Supplies the vertical error of 1 that the rmse column follows through the conversion.
        params.qualityTexts = {{"DQPA", {"RMSE of the DEM data (x,y,z) is (0, 0, 1)"}}};
        const std::vector<double> cells = terrain(40, 30);
        ZlImportSDTS import;
        import.options.heights = c.request;
        // Twelve characters are just enough to tell "decimetres to" from "decimetres have". A new
        // case must differ from the others within its first twelve.
        const std::string out = dest(std::string(c.what).substr(0, 12) + ".tif");
        ASSERT_TRUE(import.ImportData(writeTransfer(params, cells, c.what), out));

        host_test::Dataset ds = host_test::openTiff(out);
        ASSERT_TRUE(ds);
        const std::vector<float> written = host_test::readCells(ds.get());
        // Has to hold before the loop, which indexes both vectors with one counter.
        ASSERT_EQ(written.size(), cells.size());
        for (size_t i = 0; i < cells.size(); ++i) {
            // Voids are sorted out before the arithmetic; otherwise -32767 ft would be expected as
            // a height of about -9987.4 m.
            const bool isVoid = cells[i] == -32767 || cells[i] == -32766;
            // The comparison is exact: the expected value is worked out in double and rounded to
            // float once, so an import that rounds between scaling and shifting can fail on the
            // last digit.
            ASSERT_EQ(written[i],
                      isVoid ? kNoData : static_cast<float>(cells[i] * c.scale + c.offset))
                << "cell " << i;
        }
        EXPECT_STREQ(GDALGetRasterUnitType(GDALGetRasterBand(ds.get(), 1)), c.unitType);
        // The handle belongs to the dataset, so it is used only before ds is reset.
        const OGRSpatialReferenceH srs = GDALGetSpatialRef(ds.get());
        ASSERT_TRUE(srs);
        const char* vertical = OSRGetAuthorityCode(srs, "VERT_CS");
        // GDAL returns null where the system has no vertical part or that part has no code, which
        // is matched with the table's 0.
        EXPECT_EQ(vertical ? std::atoi(vertical) : 0, c.vertical);
        EXPECT_EQ(itemOf(ds.get(), "VERTICAL_DATUM"), c.verticalDatum);
        EXPECT_EQ(itemOf(ds.get(), "VERTICAL_RMSE"), c.rmse);
        const std::string conversion = itemOf(ds.get(), "UNIT_CONVERSION");
        EXPECT_EQ(!conversion.empty(), c.converted) << conversion;
        if (c.converted) {
            EXPECT_NE(conversion.find(std::string("to ") + c.unitType), std::string::npos)
                << conversion;
        }
        const std::string shift = itemOf(ds.get(), "VERTICAL_DATUM_SHIFT");
        EXPECT_EQ(!shift.empty(), c.shifted) << shift;
        if (c.shifted) {
            // The record gives the shift in metres whatever the file's unit is. The case raising
            // feet moves its cells by about 3.576 ft and still states +1.09 m.
            EXPECT_EQ(shift.rfind("+1.09 m", 0), 0u) << shift;
        }
        ds.reset();
        expectRecordedStatisticsAreExact(out);
    }
}

// A request the transfer cannot meet is refused, saying why, and leaves nothing.
TEST_F(MetadataTest, HeightsThatCannotBeBroughtWhereAskedAreRefused) {
    struct Case {
        const char* what;
        void (*change)(sdts::TransferParams&);
        engine::ImportOptions::Heights request;
        // A part of the message is enough, so the wording around the reason may change without
        // touching the table.
        const char* says;
    } cases[] = {
        {"a unit the host does not know",
         [](sdts::TransferParams& p) { p.unit = "FATHOMS"; },
         {"m", false},
         "the transfer's heights are in \"FATHOMS\", which cannot be converted to m"},
        {"no unit",
         [](sdts::TransferParams& p) { p.unit = ""; },
         {"ft", false},
         "the transfer's heights are in no unit, which cannot be converted to ft"},
        {"NGVD 1929 without a stated shift",
         [](sdts::TransferParams& p) { p.comment = "National Geodetic Vertical Datum 1929"; },
         {"", true},
         "the transfer is on NGVD 1929 and states no shift to NAVD 1988"},
        {"an unknown datum",
         [](sdts::TransferParams& p) { p.verticalDatum = "LMSL"; },
         {"", true},
         "the transfer states no vertical datum it can be moved from (VDAT \"LMSL\")"},
        {"no vertical attributes",
         [](sdts::TransferParams& p) { p.verticalAttributes = false; },
         {"m", true},
         "(VDAT missing)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sdts::TransferParams params = paramsOf(40, 30);
        c.change(params);
        const std::string source = writeTransfer(params, terrain(40, 30), c.what);
        ZlImportSDTS import;
        import.options.heights = c.request;
        // The request is set before this question and the answer is still yes: acceptance does not
        // look at the heights, and the refusal comes from ImportData.
        ASSERT_TRUE(import.CanImportFile(source));
        try {
            import.ImportData(source, dest("refused.tif"));
            // Unlike FAIL, this does not leave the test, so the destination is still checked and
            // the remaining cases run.
            ADD_FAILURE() << "imported";
        } catch (const ZlIncorrectFileFormatException& e) {
            EXPECT_NE(e.fullMessage().find(c.says), std::string::npos) << e.fullMessage();
        }
        // The refusal must leave no output behind, not even a partly written file.
        EXPECT_TRUE(destFiles().empty());
    }
}

TEST_F(MetadataTest, HeaderMends) {
    // BUI32 void values beyond the 32-bit signed range: the void cells become no-data.
    {
        sdts::TransferParams params = paramsOf(5, 4);
        params.format = sdts::CellFormat::BUI32;
        // The two largest unsigned 32-bit numbers; the signed range ends at 2147483647. Read as
        // signed they would be -1 and -2 and no longer equal the cells they mark. One void of each
        // kind is placed, at cells 0 and 7.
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
        // With one row and one column there is no distance between neighbouring centres from which
        // to work out the spacing, so the pixel size has to come from elsewhere in the header.
        sdts::TransferParams params = paramsOf(1, 1);
        params.west = 659010;
        params.north = 4929360;
        ZlImportSDTS import;
        ASSERT_TRUE(
            import.ImportData(writeTransfer(params, {1600.0}, "single"), dest("single.tif")));
        host_test::Dataset ds = host_test::openTiff(dest("single.tif"));
        double gt[6];
        ASSERT_EQ(GDALGetGeoTransform(ds.get(), gt), CE_None);
        // West and north name the centre of the cell while GDAL wants the outer corner, so 659010
        // becomes 658995 and 4929360 becomes 4929375.
        EXPECT_EQ(gt[0], 659010.0 - 15.0);
        EXPECT_EQ(gt[3], 4929360.0 + 15.0);
        EXPECT_EQ(gt[1], 30.0);
        // Negative because rows run from north to south.
        EXPECT_EQ(gt[5], -30.0);
    }
    // A reference system other than UTM is refused, not placed as a UTM zone.
    {
        sdts::TransferParams params = paramsOf(5, 4);
        params.referenceSystem = "GEO";
        ZlImportSDTS import;
        // The refusal comes as early as CanImportFile, so no import is started.
        EXPECT_THROW(import.CanImportFile(writeTransfer(params, terrain(5, 4), "geo")),
                     ZlIncorrectFileFormatException);
    }
}

}  // namespace
