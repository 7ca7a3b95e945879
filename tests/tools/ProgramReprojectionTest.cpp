// Reprojections as exact as gdalwarp's: the real quad against the exact bilinear values (each
// cell carried back with PROJ) and against GDAL's own warp of the program's plain import; the
// datum shift named in the file and the notes, a ballpark refused unless allowed; a
// --resolution in the wrong unit refused; mosaic members on another datum or in the next zone
// against their own imports; mosaics without a valid cell or mostly void.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "sdts/writer/TransferWriter.h"
#include "tests/common/RealData.h"
#include "tests/common/TempDir.h"
#include "tests/tools/ProgramFixtures.h"
#include "tests/tools/ProgramRunner.h"
#include "tests/tools/WarpComparison.h"

namespace fs = std::filesystem;
using tools_test::Contains;
using tools_test::Differences;
using tools_test::MetadataItem;
using tools_test::RunProgram;

namespace {

const char* const kItem = "COORDINATE_OPERATION";
// A system on a datum PROJ knows no shift to: only its ballpark reaches it.
const char* const kBallparkSystem = "+proj=longlat +ellps=clrk80 +type=crs";

// A transfer of the writer with a curved surface (slopes up to about 10 m a cell, so that a
// smoothing or misplacing warp shows), on datum ("NAS" NAD27, "NAX" NAD83) in zone, the centre
// of its north-west cell at west, north; all cells void with allVoid.
fs::path writeTerrain(const fs::path& dir, const std::string& prefix, int zone,
                      const std::string& datum, double west, double north, int width = 60,
                      int height = 50, bool allVoid = false) {
    sdts::TransferParams params;
    params.prefix = prefix;
    params.width = width;
    params.height = height;
    params.west = west;
    params.north = north;
    params.zone = zone;
    params.datum = datum;
    params.title = prefix;
    fs::create_directories(dir);
    sdts::WriteTransfer(dir, params, [&](int32_t r, double* row) {
        for (int c = 0; c < width; ++c) {
            row[c] = allVoid ? params.voidValues[0]
                             : 1500 + 80 * std::sin(r * 0.15) * std::cos(c * 0.11) + r + 0.5 * c;
        }
    });
    return dir / sdts::ModuleFileName(params, "CEL0");
}

// Ours no worse than GDAL's, each figure within 1.5 times (and a millimetre).
void expectNoWorse(const Differences& ours, const Differences& gdal, const std::string& what) {
    EXPECT_GT(ours.count, 0u) << what;
    EXPECT_GE(ours.count, gdal.count * 99 / 100) << what;
    EXPECT_LE(ours.median, 1.5 * gdal.median + 1e-3) << what;
    EXPECT_LE(ours.p99, 1.5 * gdal.p99 + 1e-3) << what;
    EXPECT_LE(ours.max, 1.5 * gdal.max + 1e-3) << what;
}

}  // namespace

// Into a system that turns the grid (the next zone) and into WGS 84: bilinear against the exact
// values no worse than gdalwarp's; cubic and lanczos against gdalwarp's result on the same grid.
// The datum shift into WGS 84 is named; within NAD27 nothing is.
TEST(ProgramReprojection, TheRealQuadWarpsAsExactlyAsGdalwarp) {
    REQUIRE_REAL_TRANSFER();
    sdts_test::TempDir tmp;
    const fs::path plain = tmp / "plain.tif";
    const auto own =
        RunProgram({"import", sdts_test::realTransferDir().string(), plain.string(), "-q"});
    ASSERT_EQ(own.exitStatus, 0) << own.err;
    for (const char* target : {"EPSG:26713", "EPSG:4326"}) {
        for (const std::string method : {"bilinear", "cubic", "lanczos"}) {
            const std::string what = std::string(target) + " " + method;
            const fs::path ours = tmp / "ours.tif";
            const fs::path gdal = tmp / "gdal.tif";
            const auto run =
                RunProgram({"import", sdts_test::realTransferDir().string(), ours.string(),
                            "--t-srs", target, "--resampling", method, "--overwrite", "-q"});
            ASSERT_EQ(run.exitStatus, 0) << what << run.err;
            fs::remove(gdal);
            ASSERT_TRUE(tools_test::WarpLikeGdal(plain, ours, method, gdal)) << what;
            if (method == "bilinear") {
                expectNoWorse(tools_test::FromExactBilinear(plain, ours),
                              tools_test::FromExactBilinear(plain, gdal), what);
            } else {
                const Differences d = tools_test::OnSameGrid(ours, gdal);
                EXPECT_GT(d.count, 100000u) << what;
                EXPECT_LE(d.p99, 0.05) << what;
                EXPECT_LE(d.max, 0.25) << what;
                EXPECT_LE(d.voidMismatches, d.count / 1000) << what;
            }

            const std::string shift = MetadataItem(ours, kItem);
            if (std::string(target) == "EPSG:26713") {
                EXPECT_EQ(shift, "") << what;
                EXPECT_FALSE(Contains(run.err, "sdts-import: datum shift")) << what << run.err;
                continue;
            }
            EXPECT_EQ(shift.rfind("NAD27 to ", 0), 0u) << what << shift;
            EXPECT_EQ(shift.substr(shift.size() - 2), " m") << what << shift;
            EXPECT_TRUE(Contains(run.err, "sdts-import: datum shift: " + shift + "\n"))
                << what << run.err;
        }
    }
}

// NAD27 into NAD83: the operation PROJ chooses and its accuracy in the file and the note, and
// the grid that would do better when it is missing; within the datum nothing is said; a
// ballpark is refused (nothing written) unless --allow-ballpark, then named with its unknown
// accuracy. batch says each shift once; a mosaic refuses such a member too.
TEST(ProgramReprojection, DatumShiftsAreNamedAndBallparksRefused) {
    sdts_test::TempDir tmp;
    // At the real quad's place, so that PROJ's choices are those of the real quad.
    const fs::path cel0 = writeTerrain(tmp / "in", "NAD27Q", 12, "NAS", 659010, 4929360);
    const bool conus = tools_test::ProjGridInstalled("us_noaa_conus.tif");
    struct Case {
        std::vector<std::string> extra;
        int exitStatus;
        std::string item;  // the COORDINATE_OPERATION expected; "*" any that is not ""
        std::vector<std::string> errorHas;
    } cases[] = {
        {{"--t-srs", "EPSG:26912"},
         0,
         conus ? "*" : "NAD27 to WGS 84 (6) + Inverse of NAD83 to WGS 84 (1), 11 m",
         {conus ? "sdts-import: datum shift: NAD27 to NAD83"
                : "sdts-import: datum shift: NAD27 to WGS 84 (6) + Inverse of NAD83 to WGS 84 "
                  "(1), 11 m\n",
          conus ? "" : "NAD27 to NAD83 (1), 0.15 m, needs the grid us_noaa_conus.tif",
          conus ? "" : "projsync --file us_noaa_conus.tif"}},
        {{"--t-srs", "EPSG:26713"}, 0, "", {}},
        {{"--t-srs", kBallparkSystem},
         1,
         "",
         {"NAD27Q", "ballpark, \"Ballpark geographic offset from NAD27 to unknown\"",
          "--allow-ballpark takes it anyway"}},
        {{"--t-srs", kBallparkSystem, "--allow-ballpark"},
         0,
         "Ballpark geographic offset from NAD27 to unknown, accuracy unknown",
         {"sdts-import: datum shift: Ballpark geographic offset from NAD27 to unknown, accuracy "
          "unknown"}},
    };
    for (const Case& c : cases) {
        const fs::path out = tmp / "out.tif";
        std::vector<std::string> args = {"import", cel0.string(), out.string(), "--overwrite",
                                         "-q"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto run = RunProgram(args);
        const std::string what = c.extra[1] + (c.extra.size() > 2 ? " " + c.extra[2] : "");
        ASSERT_EQ(run.exitStatus, c.exitStatus) << what << run.err;
        for (const std::string& part : c.errorHas)
            EXPECT_TRUE(Contains(run.err, part)) << what << ": " << part << "\n" << run.err;
        if (c.item.empty()) {
            EXPECT_FALSE(Contains(run.err, "sdts-import: datum shift")) << what << run.err;
        }
        if (c.exitStatus != 0) {
            EXPECT_FALSE(fs::exists(out)) << what;
            continue;
        }
        const std::string item = MetadataItem(out, kItem);
        if (c.item == "*") {
            EXPECT_NE(item, "") << what;
        } else {
            EXPECT_EQ(item, c.item) << what;
        }
        fs::remove(out);
    }

    writeTerrain(tmp / "in", "NAD27R", 12, "NAS", 660810, 4929360);
    const auto batch = RunProgram({"batch", (tmp / "in").string(), "--out", (tmp / "b").string(),
                                   "--t-srs", "EPSG:4326", "-q"});
    ASSERT_EQ(batch.exitStatus, 0) << batch.err;
    const std::string shift = MetadataItem(tmp / "b" / "NAD27Q.tif", kItem);
    ASSERT_NE(shift, "");
    const std::string note = "sdts-import: datum shift: " + shift + "\n";
    const size_t first = batch.err.find(note);
    EXPECT_NE(first, std::string::npos) << batch.err;
    EXPECT_EQ(batch.err.find(note, first + 1), std::string::npos) << batch.err;  // once

    const auto mosaic = RunProgram({"mosaic", (tmp / "in").string(), "--out",
                                    (tmp / "m.tif").string(), "--t-srs", kBallparkSystem, "-q"});
    EXPECT_EQ(mosaic.exitStatus, 1) << mosaic.err;
    EXPECT_TRUE(Contains(mosaic.lastErrorLine(), "--allow-ballpark takes it anyway")) << mosaic.err;
    EXPECT_FALSE(fs::exists(tmp / "m.tif"));
    const auto allowed =
        RunProgram({"mosaic", (tmp / "in").string(), "--out", (tmp / "m.tif").string(), "--t-srs",
                    kBallparkSystem, "--allow-ballpark", "-q"});
    EXPECT_EQ(allowed.exitStatus, 0) << allowed.err;
    EXPECT_EQ(MetadataItem(tmp / "m.tif", kItem),
              "Ballpark geographic offset from NAD27 to unknown, accuracy unknown");
    EXPECT_TRUE(Contains(allowed.err, "datum shift of 2 of 2 transfers: Ballpark")) << allowed.err;
}

// A cell size in the wrong unit (metres for degrees) or one that would make a hundredfold grid
// is a usage error before anything is read or written, naming the target's unit and the
// transfer's cell size in it; a sound one passes.
TEST(ProgramReprojection, ResolutionsInTheWrongUnitAreUsageErrors) {
    sdts_test::TempDir tmp;
    const fs::path cel0 = writeTerrain(tmp / "in", "A", 12, "NAS", 659010, 4929360);
    const std::string in = (tmp / "in").string();
    const std::string out = (tmp / "out" / "a.tif").string();
    const std::string degrees =
        "EPSG:4326 is in degrees; the transfer's 30 m cells are about 0.0003";
    struct Case {
        std::vector<std::string> args;
        std::string errorHas;  // "" for a run that succeeds
    } cases[] = {
        {{"import", cel0.string(), out, "--t-srs", "EPSG:4326", "--resolution", "30"},
         "--resolution 30 gives 1 x 1 cells: " + degrees},
        {{"import", cel0.string(), out, "--t-srs", "EPSG:4326", "--resolution", "0.00001"},
         "more than 100 times the transfer's 3000: " + degrees},
        {{"import", cel0.string(), out, "--t-srs", "EPSG:2241", "--resolution", "1", "4000"},
         "--resolution 1 4000 gives "},
        {{"import", cel0.string(), out, "--t-srs", "EPSG:2241", "--resolution", "4000"},
         "EPSG:2241 is in US survey feet; the transfer's 30 m cells are about 99 US survey feet"},
        {{"batch", in, "--out", (tmp / "out").string(), "--t-srs", "EPSG:4326", "--resolution",
          "30"},
         degrees},
        {{"mosaic", in, "--out", out, "--t-srs", "EPSG:4326", "--resolution", "30"}, degrees},
        {{"import", cel0.string(), out, "--t-srs", "EPSG:4326", "--resolution", "0.0003"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("-q");
        const auto run = RunProgram(args);
        const std::string what = c.args[0] + " " + c.args.back();
        if (c.errorHas.empty()) {
            EXPECT_EQ(run.exitStatus, 0) << what << run.err;
            continue;
        }
        EXPECT_EQ(run.exitStatus, 2) << what << run.err;
        EXPECT_EQ(run.err.rfind("usage: sdts-import " + c.args[0], 0), 0u) << what << run.err;
        EXPECT_TRUE(Contains(run.lastErrorLine(), c.errorHas)) << what << "\n" << run.err;
        EXPECT_FALSE(fs::exists(tmp / "out" / "a.tif")) << what;
    }
}

// A member on NAD83 among NAD27 ones, and one in the next zone: each warped onto the mosaic's
// grid no worse than gdalwarp warps the member's own import onto it; the datum shift named.
// The members are taller than a block of the warp, which a warp in blocks must not smooth.
TEST(ProgramReprojection, MosaicMembersOnAnotherDatumOrZoneAreWarpedAsGdalwarpWarpsThem) {
    struct Case {
        const char* name;
        int zone;
        const char* datum;
        double west;  // 300 m east of the first member's east edge (no overlap)
        bool shifted;
    } cases[] = {
        {"nad83", 12, "NAX", 740010 + 250 * 30 + 300, true},
        {"zone13", 13, "NAS", 258000, false},
    };
    for (const Case& c : cases) {
        sdts_test::TempDir tmp;
        writeTerrain(tmp / "in", "A", 12, "NAS", 740010, 4431000, 250, 320);
        const fs::path member =
            writeTerrain(tmp / "in", "B", c.zone, c.datum, c.west, 4431000, 200, 300);
        const fs::path own = tmp / "b.tif";
        const fs::path mosaic = tmp / "m.tif";
        const auto ownRun = RunProgram({"import", member.string(), own.string(), "-q"});
        ASSERT_EQ(ownRun.exitStatus, 0) << ownRun.err;
        // The first member holds more cells: the mosaic is in its system.
        const auto run = RunProgram({"mosaic", (tmp / "in").string(), "--out", mosaic.string(),
                                     "--resampling", "bilinear", "-q"});
        ASSERT_EQ(run.exitStatus, 0) << c.name << run.err;
        EXPECT_TRUE(Contains(run.err, "1 of 2 transfers resampled into it")) << run.err;
        const fs::path gdal = tmp / "gdal.tif";
        ASSERT_TRUE(tools_test::WarpLikeGdal(own, mosaic, "bilinear", gdal)) << c.name;
        const Differences ours = tools_test::FromExactBilinear(own, mosaic);
        EXPECT_GT(ours.count, 190u * 290u) << c.name;
        expectNoWorse(ours, tools_test::FromExactBilinear(own, gdal), c.name);
        // gdalwarp warps the member over the mosaic's whole width, with longer rows for its
        // interpolated transformation: what its own footprint allows is closer still.
        EXPECT_LE(ours.median, 0.02) << c.name;
        EXPECT_LE(ours.p99, 0.1) << c.name;
        EXPECT_LE(ours.max, 0.25) << c.name;

        const std::string shift = MetadataItem(mosaic, kItem);
        if (c.shifted) {
            EXPECT_EQ(shift.rfind("NAD83 to WGS 84 (1) + Inverse of NAD27 to WGS 84 (6), ", 0), 0u)
                << shift;
            EXPECT_TRUE(Contains(run.err, "datum shift of 1 of 2 transfers: " + shift + "\n"))
                << run.err;
        } else {
            EXPECT_EQ(shift, "");
            EXPECT_FALSE(Contains(run.err, "datum shift")) << run.err;
        }
    }
}

// Members that hold only voids make no mosaic (nothing written); members far apart make one
// that says it is mostly void.
TEST(ProgramReprojection, AMosaicWithoutValidCellsFailsAndAMostlyVoidOneSaysSo) {
    sdts_test::TempDir tmp;
    writeTerrain(tmp / "void", "V1", 12, "NAS", 659010, 4929360, 20, 20, true);
    writeTerrain(tmp / "void", "V2", 12, "NAS", 659610, 4929360, 20, 20, true);
    const auto none =
        RunProgram({"mosaic", (tmp / "void").string(), "--out", (tmp / "v.tif").string(), "-q"});
    EXPECT_EQ(none.exitStatus, 1) << none.err;
    EXPECT_TRUE(Contains(none.lastErrorLine(), "none of the mosaic's 800 cells holds an elevation"))
        << none.err;
    EXPECT_EQ(tools_test::NamesIn(tmp.path()), std::vector<std::string>{"void"});

    writeTerrain(tmp / "far", "F1", 12, "NAS", 659010, 4929360, 20, 20);
    writeTerrain(tmp / "far", "F2", 12, "NAS", 659010 + 30 * 600, 4929360 - 30 * 100, 20, 20);
    const auto far =
        RunProgram({"mosaic", (tmp / "far").string(), "--out", (tmp / "f.tif").string(), "-q"});
    EXPECT_EQ(far.exitStatus, 0) << far.err;
    // 800 of 620 x 120 cells hold an elevation.
    EXPECT_TRUE(Contains(far.err, "sdts-import: the mosaic is 98.9 % void: ")) << far.err;
}
