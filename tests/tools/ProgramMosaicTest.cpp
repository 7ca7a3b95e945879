// mosaic over writer-made quads: overlapping quads with void collars give, in every cell, the
// first member's valid cell (checked against the members' own imports), whatever -j; members
// in two UTM zones; a broken member with and without --skip-broken; an interrupted mosaic;
// and the previews of import, batch and mosaic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/TempDir.h"
#include "tests/host/CogSupport.h"
#include "tests/tools/ProgramFixtures.h"
#include "tests/tools/ProgramRunner.h"
#include "tests/tools/RasterReadBack.h"

namespace fs = std::filesystem;
using tools_test::BytesOf;
using tools_test::Contains;
using tools_test::Raster;
using tools_test::ReadRaster;
using tools_test::RunProgram;

namespace {

constexpr float kVoid = -99999.0f;

// A quad of the writer: NAD83 (zone given), 30 m cells, the centre of its north-west cell at
// west/north (multiples of 30, which the header gives back as they are), cells 1000 + 100 q + r +
// c, with a ragged void collar along its edges (as a 7.5-minute DEM has where the quadrangle is
// tilted against the grid) and a few voids inside.
void writeQuad(const fs::path& dir, const std::string& prefix, int q, int width, int height,
               double west, double north, int zone = 13) {
    sdts::TransferParams params;
    params.prefix = prefix;
    params.width = width;
    params.height = height;
    params.west = west;
    params.north = north;
    params.zone = zone;
    params.datum = "NAX";
    params.title = "QUAD " + std::to_string(q) + ", CO-24000";
    fs::create_directories(dir);
    sdts::WriteTransfer(dir, params, [&](int32_t r, double* row) {
        const int left = 1 + (r + q) % 3;
        const int right = 1 + (r * 7 + q) % 3;
        for (int c = 0; c < width; ++c) {
            const bool collar = r == 0 || r == height - 1 || c < left || c >= width - right;
            const bool hole = (r * 13 + c * 5 + q) % 47 == 0;
            row[c] = collar || hole ? params.voidValues[(r + c) % 2] : 1000 + 100 * q + r + c;
        }
    });
}

// 3 x 3 quads of 40 x 30 cells overlapping by 4 cells each way, prefixes Q0 .. Q8 in the
// order the mosaic takes them (north-west first, row by row).
constexpr int kQuadWidth = 40;
constexpr int kQuadHeight = 30;
constexpr int kOverlap = 4;

void writeQuads(const fs::path& dir) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const int q = i * 3 + j;
            writeQuad(dir, "Q" + std::to_string(q), q, kQuadWidth, kQuadHeight,
                      480000.0 + j * (kQuadWidth - kOverlap) * 30.0,
                      4400010.0 - i * (kQuadHeight - kOverlap) * 30.0);
        }
    }
}

}  // namespace

TEST(ProgramMosaic, EveryCellIsTheFirstMembersValidCellWhateverTheJobs) {
    sdts_test::TempDir tmp;
    writeQuads(tmp / "quads");
    const auto own =
        RunProgram({"batch", (tmp / "quads").string(), "--out", (tmp / "own").string(), "--quiet"});
    ASSERT_EQ(own.exitStatus, 0) << own.err;
    const auto one = RunProgram({"mosaic", (tmp / "quads").string(), "--out",
                                 (tmp / "one.tif").string(), "-j", "1", "--quiet"});
    ASSERT_EQ(one.exitStatus, 0) << one.err;
    EXPECT_TRUE(Contains(one.out,
                         "one.tif (Mosaic of 9 quads): 112 x 82 cells of 30 x 30, NAD83 "
                         "/ UTM zone 13N (EPSG:26913)"))
        << one.out;
    const auto four = RunProgram({"mosaic", (tmp / "quads").string(), "--out",
                                  (tmp / "four.tif").string(), "-j", "4", "--quiet"});
    ASSERT_EQ(four.exitStatus, 0) << four.err;
    EXPECT_EQ(BytesOf(tmp / "one.tif"), BytesOf(tmp / "four.tif"));

    const Raster mosaic = ReadRaster(tmp / "one.tif");
    ASSERT_EQ(mosaic.width, 3 * kQuadWidth - 2 * kOverlap);
    ASSERT_EQ(mosaic.height, 3 * kQuadHeight - 2 * kOverlap);
    std::vector<Raster> members;
    for (int q = 0; q < 9; ++q)
        members.push_back(ReadRaster(tmp / "own" / ("Q" + std::to_string(q) + ".tif")));
    EXPECT_EQ(mosaic.geoTransform[0], members[0].geoTransform[0]);
    EXPECT_EQ(mosaic.geoTransform[3], members[0].geoTransform[3]);
    size_t fromLater = 0;  // cells a later member holds where an earlier one is void
    size_t contested = 0;  // cells two members hold: the first wins
    for (int row = 0; row < mosaic.height; ++row) {
        for (int column = 0; column < mosaic.width; ++column) {
            float expected = kVoid;
            int holders = 0;
            bool earlierVoid = false;
            for (const Raster& m : members) {
                const int c = column - static_cast<int>(std::lround(
                                           (m.geoTransform[0] - mosaic.geoTransform[0]) / 30.0));
                const int r = row - static_cast<int>(std::lround(
                                        (mosaic.geoTransform[3] - m.geoTransform[3]) / 30.0));
                if (c < 0 || r < 0 || c >= m.width || r >= m.height) continue;
                const float cell = m.at(0, c, r);
                if (cell == kVoid) {
                    earlierVoid = earlierVoid || holders == 0;
                    continue;
                }
                if (holders++ == 0) {
                    expected = cell;
                    if (earlierVoid) ++fromLater;
                }
            }
            contested += holders > 1;
            ASSERT_EQ(mosaic.at(0, column, row), expected) << "column " << column << " row " << row;
        }
    }
    EXPECT_GT(fromLater, 0u);  // the fixture exercises both rules
    EXPECT_GT(contested, 0u);

    EXPECT_EQ(mosaic.item("TITLE"), "Mosaic of 9 quads");
    EXPECT_EQ(mosaic.item("MOSAIC_MEMBERS").substr(0, 42),
              "QUAD 0, CO-24000; QUAD 1, CO-24000; QUAD 2");
    EXPECT_EQ(mosaic.item("MAP_DATE"), "1997");  // all members agree
    if (cog_test::haveValidator()) {
        std::string report;
        EXPECT_EQ(cog_test::validate(tmp / "one.tif", report), 0) << report;
    } else {
        EXPECT_FALSE(cog_test::onCi()) << "the COG validator is missing";
    }
}

// Members in two UTM zones: the system holding most cells is taken and said, the other
// member resampled (its neighbour placed cell for cell); --t-srs names the system instead, and
// members warped side by side give the same file on any number of threads.
TEST(ProgramMosaic, MembersInTwoZones) {
    sdts_test::TempDir tmp;
    // Either side of 108 W at 40 N: zone 12's east edge, zone 13's west edge.
    writeQuad(tmp / "in", "Z12", 0, 60, 50, 740010.0, 4431000.0, 12);
    writeQuad(tmp / "in", "Z13", 1, 90, 80, 258000.0, 4431000.0, 13);
    const auto own = RunProgram(
        {"import", (tmp / "in/Z13CEL0.DDF").string(), (tmp / "z13.tif").string(), "--quiet"});
    ASSERT_EQ(own.exitStatus, 0) << own.err;
    const Raster z13 = ReadRaster(tmp / "z13.tif");

    struct Case {
        std::vector<std::string> extra;
        const char* note;
        const char* system;
    } cases[] = {
        {{},
         "the transfers are in 2 coordinate systems: took NAD83 / UTM zone 13N (EPSG:26913), "
         "which holds the most cells; 1 of 2 transfers resampled into it (bilinear)",
         "NAD83 / UTM zone 13N + NGVD29 height (m)"},
        {{"--t-srs", "EPSG:26912"},
         "mosaic in NAD83 / UTM zone 12N (EPSG:26912): 1 of 2 transfers resampled into it "
         "(bilinear)",
         "NAD83 / UTM zone 12N + NGVD29 height (m)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"mosaic",      (tmp / "in").string(),
                                         "--out",       (tmp / "m.tif").string(),
                                         "--overwrite", "--quiet"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto run = RunProgram(args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_TRUE(Contains(run.err, c.note)) << run.err;
        const Raster m = ReadRaster(tmp / "m.tif");
        EXPECT_EQ(m.crsName, c.system);
        size_t valid = 0;
        for (float v : m.cells[0])
            valid += v != kVoid;
        // Both members are there: about their cells, less the collars and the resampling's edge.
        EXPECT_GT(valid, 0.8 * (60 * 50 + 90 * 80));
        EXPECT_LT(valid, 1.2 * (60 * 50 + 90 * 80));
        if (c.extra.empty()) {
            // The member in the mosaic's system is placed cell for cell.
            const int dc =
                static_cast<int>(std::lround((z13.geoTransform[0] - m.geoTransform[0]) / 30.0));
            const int dr =
                static_cast<int>(std::lround((m.geoTransform[3] - z13.geoTransform[3]) / 30.0));
            for (int r = 0; r < z13.height; ++r) {
                for (int col = 0; col < z13.width; ++col) {
                    const float own = z13.at(0, col, r);
                    if (own != kVoid) {
                        ASSERT_EQ(m.at(0, col + dc, r + dr), own);
                    }
                }
            }
        }
    }
    // Members warped side by side, on however many threads, give the same file.
    std::string first;
    for (const char* threads : {"1", "4"}) {
        tools_test::ProgramOptions options;
        options.environment = {std::string("SDTS_IMPORT_THREADS=") + threads};
        const auto run =
            RunProgram({"mosaic", (tmp / "in").string(), "--out", (tmp / "w.tif").string(),
                        "--overwrite", "--quiet", "--t-srs", "EPSG:4326"},
                       options);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_TRUE(Contains(run.err, "2 of 2 transfers resampled into it")) << run.err;
        const std::string bytes = BytesOf(tmp / "w.tif");
        if (first.empty()) {
            first = bytes;
        } else {
            EXPECT_TRUE(bytes == first) << "the file differs with " << threads << " threads";
        }
    }
}

// Cell sizes that differ: the finest is taken and said; the coarser member is resampled onto
// it, the finer one placed cell for cell.
TEST(ProgramMosaic, TheFinestCellSizeIsTaken) {
    sdts_test::TempDir tmp;
    writeQuad(tmp / "in", "A30", 0, 40, 30, 480000.0, 4400010.0);
    {
        sdts::TransferParams params;
        params.prefix = "B10";
        params.width = 90;
        params.height = 60;
        params.cellSizeX = params.cellSizeY = 10;
        params.west = 481200.0;
        params.north = 4400010.0;
        params.zone = 13;
        params.datum = "NAX";
        sdts::WriteTransfer(tmp / "in", params, [](int32_t r, double* row) {
            for (int c = 0; c < 90; ++c)
                row[c] = 2000 + r + c;
        });
    }
    const auto run =
        RunProgram({"mosaic", (tmp / "in").string(), "--out", (tmp / "m.tif").string(), "--quiet"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, "the transfers' cell sizes differ: took the finest, 10 x 10"))
        << run.err;
    // The note says what it is about on its own.
    EXPECT_TRUE(Contains(run.err,
                         "1 of 2 transfers is not on the mosaic's grid of cells (NAD83 / UTM zone "
                         "13N (EPSG:26913), 10 x 10): resampled onto it (bilinear)"))
        << run.err;
    const Raster m = ReadRaster(tmp / "m.tif");
    EXPECT_EQ(m.geoTransform[1], 10.0);
    EXPECT_EQ(m.width, 121 + 90);  // A30 from 479985, B10 from 481195 to 482095
    // B10 cell for cell: its north-west cell centre is at 481200, 4400010.
    const int c0 = static_cast<int>(std::lround((481195.0 - m.geoTransform[0]) / 10.0));
    const int r0 = static_cast<int>(std::lround((m.geoTransform[3] - 4400015.0) / 10.0));
    for (int r = 0; r < 60; ++r) {
        for (int c = 0; c < 90; ++c)
            ASSERT_EQ(m.at(0, c0 + c, r0 + r), 2000 + r + c) << c << " " << r;
    }
    // A30 resampled: its inside holds valid cells.
    EXPECT_NE(m.at(0, 60, 45), kVoid);
}

TEST(ProgramMosaic, ABrokenMemberFailsTheMosaicUnlessSkipped) {
    sdts_test::TempDir tmp;
    writeQuad(tmp / "in", "Q0", 0, 40, 30, 480000.0, 4400010.0);
    writeQuad(tmp / "in", "Q1", 1, 40, 30, 481200.0, 4400010.0);
    writeQuad(tmp / "in", "Q2", 2, 40, 30, 482400.0, 4400010.0);
    // Q1's cell module ends in the middle of a row.
    const fs::path cells = tmp / "in/Q1CEL0.DDF";
    fs::resize_file(cells, fs::file_size(cells) - 500);
    fs::create_directory(tmp / "out");

    const auto failed =
        RunProgram({"mosaic", (tmp / "in").string(), "--out", (tmp / "out/m.tif").string()});
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_TRUE(Contains(failed.lastErrorLine(), "sdts-import: error: "));
    EXPECT_TRUE(Contains(failed.lastErrorLine(), "Q1CEL0.DDF")) << failed.lastErrorLine();
    EXPECT_TRUE(tools_test::NamesIn(tmp / "out").empty());

    const auto skipped = RunProgram({"mosaic", (tmp / "in").string(), "--out",
                                     (tmp / "out/m.tif").string(), "--skip-broken", "--quiet"});
    ASSERT_EQ(skipped.exitStatus, 0) << skipped.err;
    EXPECT_TRUE(Contains(skipped.err, "left out (--skip-broken): ")) << skipped.err;
    EXPECT_TRUE(Contains(skipped.err, "Q1CEL0.DDF")) << skipped.err;
    EXPECT_TRUE(Contains(skipped.err, "the mosaic holds 2 of 3 transfers")) << skipped.err;
    EXPECT_EQ(tools_test::NamesIn(tmp / "out"), std::vector<std::string>{"m.tif"});
    const Raster m = ReadRaster(tmp / "out/m.tif");
    ASSERT_EQ(m.width, 120);
    EXPECT_EQ(m.item("TITLE"), "Mosaic of 2 quads");
    // Q1's own columns (none shared with its neighbours) are void.
    for (int r = 0; r < m.height; ++r) {
        for (int c = 40; c < 80; ++c)
            ASSERT_EQ(m.at(0, c, r), kVoid) << c << " " << r;
    }
}

TEST(ProgramMosaic, AnInterruptedMosaicLeavesNothing) {
    sdts_test::TempDir tmp;
    for (int q = 0; q < 2; ++q) {
        sdts::TransferParams params;
        params.prefix = "BIG" + std::to_string(q);
        params.width = 3000;
        params.height = 6000;
        params.west = 480000.0 + q * 3000 * 30.0;
        params.north = 4400010.0;
        params.zone = 13;
        params.datum = "NAX";
        fs::create_directories(tmp / "in");
        sdts::WriteTransfer(tmp / "in", params, [](int32_t r, double* row) {
            for (int c = 0; c < 3000; ++c)
                row[c] = 1000 + (r * 7 + c * 3) % 1500;
        });
    }
    fs::create_directory(tmp / "out");
    for (const char* phase : {"reading 0%", "mosaicking 10%"}) {
        tools_test::ProgramOptions options;
        options.interruptWhenErrorHas = phase;
        options.interruptSignal = SIGTERM;
        const auto run = RunProgram({"mosaic", (tmp / "in").string(), "--out",
                                     (tmp / "out/m.tif").string(), "--progress", "plain"},
                                    options);
        ASSERT_TRUE(run.interruptSent) << phase << ": " << run.err;
        EXPECT_EQ(run.exitStatus, 128 + SIGTERM) << phase << ": " << run.err;
        EXPECT_TRUE(tools_test::NamesIn(tmp / "out").empty()) << phase;
    }
}

// A preview has the asked size bound, transparent voids and opaque, shaded terrain; import,
// batch and mosaic all write one.
TEST(ProgramPreview, SizeBoundTransparentVoidsAndOpaqueTerrain) {
    sdts_test::TempDir tmp;
    // 1500 x 300 cells: the picture is 1024 x 205. Its western 150 columns are void.
    {
        sdts::TransferParams params;
        params.prefix = "WIDE";
        params.width = 1500;
        params.height = 300;
        params.west = 480000.0;
        params.north = 4400010.0;
        params.zone = 13;
        params.datum = "NAX";
        fs::create_directories(tmp / "wide");
        sdts::WriteTransfer(tmp / "wide", params, [&](int32_t r, double* row) {
            for (int c = 0; c < 1500; ++c) {
                row[c] = c < 150 ? params.voidValues[0]
                                 : 1500 + 300 * std::sin(c / 40.0) * std::cos(r / 30.0);
            }
        });
    }
    const auto run =
        RunProgram({"import", (tmp / "wide/WIDECEL0.DDF").string(), (tmp / "w.tif").string(),
                    "--preview", (tmp / "w.png").string(), "--quiet"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "w.png: preview of 1024 x 205 pixels")) << run.out;
    const Raster png = ReadRaster(tmp / "w.png");
    ASSERT_EQ(png.width, 1024);
    ASSERT_EQ(png.height, 205);
    ASSERT_EQ(png.bands, 4);
    // The void columns are transparent; the terrain opaque and not of one colour.
    for (int r = 0; r < png.height; ++r) {
        for (int c = 0; c < 100; ++c)
            ASSERT_EQ(png.at(3, c, r), 0.0f) << c << " " << r;
    }
    std::vector<float> reds;
    for (int c = 104; c < png.width; ++c) {
        ASSERT_EQ(png.at(3, c, 100), 255.0f) << c;
        reds.push_back(png.at(0, c, 100));
    }
    EXPECT_GT(*std::max_element(reds.begin(), reds.end()),
              *std::min_element(reds.begin(), reds.end()) + 10);

    // An existing picture is refused before anything is written, unless --overwrite.
    const auto refused =
        RunProgram({"import", (tmp / "wide/WIDECEL0.DDF").string(), (tmp / "w2.tif").string(),
                    "--preview", (tmp / "w.png").string(), "--quiet"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_TRUE(Contains(refused.lastErrorLine(), "w.png: exists already")) << refused.err;
    EXPECT_FALSE(fs::exists(tmp / "w2.tif"));

    // batch --previews: PREFIX.png beside each output; mosaic --preview.
    writeQuads(tmp / "quads");
    const auto batch = RunProgram({"batch", (tmp / "quads").string(), "--out",
                                   (tmp / "tifs").string(), "--previews", "--quiet"});
    ASSERT_EQ(batch.exitStatus, 0) << batch.err;
    EXPECT_EQ(tools_test::NamesIn(tmp / "tifs").size(), 18u);
    EXPECT_EQ(ReadRaster(tmp / "tifs/Q4.png").width, kQuadWidth);
    const auto mosaic =
        RunProgram({"mosaic", (tmp / "quads").string(), "--out", (tmp / "m.tif").string(),
                    "--preview", (tmp / "m.png").string(), "--quiet"});
    ASSERT_EQ(mosaic.exitStatus, 0) << mosaic.err;
    const Raster picture = ReadRaster(tmp / "m.png");
    EXPECT_EQ(picture.width, 112);
    EXPECT_EQ(picture.height, 82);
}
