// One unit and one vertical datum across a study area: mosaics of writer-made quads in feet
// and metres, on NGVD 1929 and NAVD 1988, with and without --unit and --vertical-datum,
// checked against the members' own imports with the same options; the refusals; batch
// outputs equal to their imports; a quad in feet shaded as the same quad in metres.
#include <gtest/gtest.h>

#include <gdal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/TempDir.h"
#include "tests/tools/ProgramFixtures.h"
#include "tests/tools/ProgramRunner.h"
#include "tests/tools/RasterReadBack.h"

namespace fs = std::filesystem;
using tools_test::BytesOf;
using tools_test::Contains;
using tools_test::Raster;
using tools_test::RunProgram;

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;
constexpr float kVoid = -99999.0f;

// A GDAL file the program wrote, read by the host (its file info) and then whole through GDAL.
Raster readRaster(const fs::path& path) {
    tools_test::ReadBack(path);
    return tools_test::ReadRaster(path);
}

// A quad of the study area and what its transfer states of its heights.
struct Quad {
    const char* prefix;
    const char* unit;   // DDSH UNIT and DDOM ADMU
    const char* datum;  // VDAT
    bool statesShift;   // its XREF comment gives the shift to NAVD 1988 (+1.09)
    const char* level;  // DEM level and vertical RMSE (in its unit) its quality report states
    double rmse;
};

// The quads side by side from west to east, NAD83 zone 13, 30 m cells, each with a void in
// its north-west corner and heights in its own unit.
void writeQuads(const fs::path& dir, const std::vector<Quad>& quads) {
    fs::create_directories(dir);
    for (size_t q = 0; q < quads.size(); ++q) {
        const Quad& quad = quads[q];
        sdts::TransferParams params;
        params.prefix = quad.prefix;
        params.title = std::string(quad.prefix) + " QUAD, CO-24000";
        params.width = kWidth;
        params.height = kHeight;
        params.west = 480000.0 + q * kWidth * 30.0;
        params.north = 4400010.0;
        params.zone = 13;
        params.datum = "NAX";
        params.unit = quad.unit;
        params.verticalDatum = quad.datum;
        if (!quad.statesShift) params.comment = "National Geodetic Vertical Datum 1929";
        params.qualityTexts = {
            {"DQHL", {std::string("DEM LEVEL-") + quad.level}},
            {"DQPA",
             {"RMSE of the DEM data relative to the file's datum (x,y,z) is (0, 0, " +
              std::to_string(static_cast<int>(quad.rmse)) + ")"}}};
        const double base = std::string(quad.unit) == "FEET" ? 3300.0 : 1000.0;
        fs::create_directories(dir / quad.prefix);
        sdts::WriteTransfer(dir / quad.prefix, params, [&](int32_t r, double* row) {
            for (int c = 0; c < kWidth; ++c)
                row[c] = r == 0 && c == 0 ? params.voidValues[0] : base + 10 * q + r + c;
        });
    }
}

}  // namespace

TEST(ProgramHeights, AMosaicHasOneUnitAndOneVerticalDatum) {
    const Quad westMetres{"WEST", "METERS", "NGVD", true, "1", 1};
    const Quad eastFeet{"EAST", "FEET", "NGVD", true, "2", 7};
    const Quad eastNavd{"EAST", "METERS", "NAVD", false, "2", 7};
    const Quad westFeet{"WEST", "FEET", "NGVD", true, "1", 1};
    const Quad westNoShift{"WEST", "METERS", "NGVD", false, "1", 1};
    struct Case {
        const char* what;
        std::vector<Quad> quads;
        // Given to the mosaic and, with the mosaic's unit (metres unless --unit), to each
        // member's own import.
        std::vector<std::string> options;
        int exitStatus;
        std::vector<std::string> says;  // on standard error
        const char* unitType;
        int vertical;
        const char* verticalDatum;
        const char* rmse;        // the worst member's, in the mosaic's unit
        const char* conversion;  // how UNIT_CONVERSION begins ("" when absent)
        const char* shift;       // how VERTICAL_DATUM_SHIFT begins ("" when absent)
    } cases[] = {
        {"feet beside metres",
         {westMetres, eastFeet},
         {},
         0,
         {"1 of 2 transfers converted from ft to m"},
         "m",
         7968,
         "NGVD",
         "2.1336",
         "1 of 2 members converted from ft to m (the US survey foot, 1200/3937 m)",
         ""},
        {"feet beside metres, in feet",
         {westMetres, eastFeet},
         {"--unit", "ft"},
         0,
         {"1 of 2 transfers converted from m to ft"},
         "ft",
         5702,
         "NGVD",
         "7",
         "1 of 2 members converted from m to ft",
         ""},
        {"NGVD beside NAVD",
         {westMetres, eastNavd},
         {},
         1,
         // In the order the mosaic takes its members: EAST sorts first.
         {"the transfers' heights lie on different vertical datums (NAVD 1988: ",
          "EAST; NGVD 1929: ", "WEST): give --vertical-datum NAVD88"},
         "",
         0,
         "",
         "",
         "",
         ""},
        {"NGVD beside NAVD, brought to NAVD 1988",
         {westMetres, eastNavd},
         {"--vertical-datum", "NAVD88"},
         0,
         {},
         "m",
         5703,
         "NAVD",
         "7",
         "",
         "1 of 2 members raised from NGVD 1929 to NAVD 1988 by the shift each states (+1.09 m)"},
        {"NGVD in feet beside NAVD in metres, brought to NAVD 1988",
         {westFeet, eastNavd},
         {"--vertical-datum", "NAVD88"},
         0,
         {"1 of 2 transfers converted from ft to m"},
         "m",
         5703,
         "NAVD",
         "7",
         "1 of 2 members converted from ft to m",
         "1 of 2 members raised"},
        {"NGVD stating no shift, brought to NAVD 1988",
         {westNoShift, eastNavd},
         {"--vertical-datum", "NAVD88"},
         1,
         {"WESTCEL0.DDF: the transfer is on NGVD 1929 and states no shift to NAVD 1988"},
         "",
         0,
         "",
         "",
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sdts_test::TempDir tmp;
        writeQuads(tmp / "in", c.quads);
        fs::create_directory(tmp / "out");
        std::vector<std::string> args = {"mosaic", (tmp / "in").string(), "--out",
                                         (tmp / "out/m.tif").string(), "--quiet"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = RunProgram(args);
        ASSERT_EQ(run.exitStatus, c.exitStatus) << run.err;
        for (const std::string& part : c.says)
            EXPECT_TRUE(Contains(run.err, part)) << part << "\n" << run.err;
        if (c.exitStatus != 0) {
            EXPECT_TRUE(tools_test::NamesIn(tmp / "out").empty());
            continue;
        }
        const Raster mosaic = readRaster(tmp / "out/m.tif");
        EXPECT_EQ(mosaic.unitType, c.unitType);
        EXPECT_EQ(mosaic.verticalSystem, c.vertical);
        EXPECT_EQ(mosaic.item("VERTICAL_DATUM"), c.verticalDatum);
        EXPECT_EQ(mosaic.item("DEM_LEVEL"), "1");  // the lowest
        EXPECT_EQ(mosaic.item("VERTICAL_RMSE"), c.rmse);
        const std::string conversion = mosaic.item("UNIT_CONVERSION");
        EXPECT_EQ(conversion.empty(), *c.conversion == '\0') << conversion;
        EXPECT_EQ(conversion.substr(0, strlen(c.conversion)), c.conversion);
        const std::string shift = mosaic.item("VERTICAL_DATUM_SHIFT");
        EXPECT_EQ(shift.empty(), *c.shift == '\0') << shift;
        EXPECT_EQ(shift.substr(0, strlen(c.shift)), c.shift);
        // One line per member, in the order the mosaic takes them.
        const std::string sources = mosaic.item("SOURCES");
        EXPECT_EQ(sources.rfind("EAST QUAD, CO-24000: DEM level 2", 0), 0u) << sources;
        EXPECT_TRUE(Contains(sources, "\nWEST QUAD, CO-24000: DEM level 1")) << sources;

        // Each member's cells are those of its own import with the same options.
        ASSERT_EQ(mosaic.width, kWidth * static_cast<int>(c.quads.size()));
        for (size_t q = 0; q < c.quads.size(); ++q) {
            const std::string prefix = c.quads[q].prefix;
            std::vector<std::string> own = {"import", (tmp / "in" / prefix).string(),
                                            (tmp / (prefix + ".tif")).string(), "--quiet"};
            own.insert(own.end(), c.options.begin(), c.options.end());
            if (std::find(own.begin(), own.end(), "--unit") == own.end()) {
                own.insert(own.end(), {"--unit", c.unitType});
            }
            const auto imported = RunProgram(own);
            ASSERT_EQ(imported.exitStatus, 0) << imported.err;
            const Raster member = readRaster(tmp / (prefix + ".tif"));
            EXPECT_EQ(member.unitType, c.unitType);
            EXPECT_EQ(member.verticalSystem, c.vertical);
            for (int r = 0; r < kHeight; ++r) {
                for (int col = 0; col < kWidth; ++col) {
                    ASSERT_EQ(mosaic.at(0, q * kWidth + col, r), member.at(0, col, r))
                        << prefix << " " << col << " " << r;
                }
            }
            EXPECT_EQ(member.at(0, 0, 0), kVoid);
        }
    }
}

// A batch's outputs are its imports' with the same heights options, byte for byte.
TEST(ProgramHeights, ABatchConvertsEachTransferAsItsImportDoes) {
    sdts_test::TempDir tmp;
    writeQuads(tmp / "in",
               {{"WEST", "FEET", "NGVD", true, "1", 1}, {"EAST", "METERS", "NAVD", false, "2", 7}});
    const std::vector<std::string> options = {"--unit", "ft", "--vertical-datum", "NAVD88"};
    std::vector<std::string> args = {"batch", (tmp / "in").string(), "--out",
                                     (tmp / "out").string(), "--quiet"};
    args.insert(args.end(), options.begin(), options.end());
    const auto batch = RunProgram(args);
    ASSERT_EQ(batch.exitStatus, 0) << batch.err;
    for (const std::string prefix : {"WEST", "EAST"}) {
        std::vector<std::string> own = {"import", (tmp / "in" / prefix).string(),
                                        (tmp / (prefix + ".tif")).string(), "--quiet"};
        own.insert(own.end(), options.begin(), options.end());
        const auto imported = RunProgram(own);
        ASSERT_EQ(imported.exitStatus, 0) << imported.err;
        EXPECT_EQ(BytesOf(tmp / "out" / (prefix + ".tif")), BytesOf(tmp / (prefix + ".tif")))
            << prefix;
        EXPECT_EQ(readRaster(tmp / (prefix + ".tif")).verticalSystem, 6360) << prefix;
    }
}

// The preview of a quad in feet is the picture of the same terrain in metres: the shading
// takes the heights' unit into account.
TEST(ProgramHeights, APreviewInFeetIsShadedAsInMetres) {
    sdts_test::TempDir tmp;
    for (const bool feet : {false, true}) {
        sdts::TransferParams params;
        params.prefix = feet ? "FEET" : "METRES";
        params.width = 200;
        params.height = 150;
        params.west = 480000.0;
        params.north = 4400010.0;
        params.zone = 13;
        params.datum = "NAX";
        params.format = sdts::CellFormat::BFP32;
        params.unit = feet ? "FEET" : "METERS";
        const double scale = feet ? 3937.0 / 1200.0 : 1.0;
        fs::create_directories(tmp / params.prefix);
        sdts::WriteTransfer(tmp / params.prefix, params, [&](int32_t r, double* row) {
            for (int c = 0; c < 200; ++c)
                row[c] = scale * (1500 + 120 * std::sin(c / 15.0) * std::cos(r / 12.0));
        });
        const auto run = RunProgram({"import", (tmp / params.prefix).string(),
                                     (tmp / (params.prefix + ".tif")).string(), "--preview",
                                     (tmp / (params.prefix + ".png")).string(), "--quiet"});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
    }
    tools_test::ReadBack(tmp / "METRES.tif");  // registers GDAL's drivers through the host
    std::vector<std::vector<uint8_t>> pictures;
    for (const char* name : {"METRES.png", "FEET.png"}) {
        GDALDatasetH ds = GDALOpen((tmp / name).c_str(), GA_ReadOnly);
        ASSERT_TRUE(ds) << name;
        std::vector<uint8_t> pixels(200 * 150 * 4);
        ASSERT_EQ(GDALDatasetRasterIO(ds, GF_Read, 0, 0, 200, 150, pixels.data(), 200, 150,
                                      GDT_Byte, 4, nullptr, 0, 0, 0),
                  CE_None);
        GDALClose(ds);
        pictures.push_back(std::move(pixels));
    }
    int largest = 0;
    for (size_t i = 0; i < pictures[0].size(); ++i)
        largest = std::max(largest, std::abs(pictures[0][i] - pictures[1][i]));
    EXPECT_LE(largest, 2);
}
