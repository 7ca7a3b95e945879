// The program starts without GDAL: the plain import, info, batch and a mosaic of one system never
// load the host's GDAL half (nor GDAL and PROJ behind it); a target system loads it, and a GDAL
// half that is missing or broken is a clear error where it is needed, and only there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/TempDir.h"
#include "tests/tools/ProgramFixtures.h"
#include "tests/tools/ProgramRunner.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

// What the dynamic loader says it loaded (LD_DEBUG=libs) holds this library.
bool loaded(const ProgramResult& run, const std::string& library) {
    return run.err.find("calling init: ") != std::string::npos &&
           run.err.find("/" + library) != std::string::npos;
}

TEST(ProgramLeanStart, PlainImportInfoBatchAndMosaicLoadNoGdal) {
    sdts_test::TempDir tmp;
    const fs::path transfer = WriteTestTransfer(tmp / "in" / "a", "LEAN", 40, 30);
    WriteTestTransfer(tmp / "in" / "b", "LEAN2", 30, 20);
    ProgramOptions traced;
    traced.environment = {"LD_DEBUG=libs"};
    const std::vector<std::vector<std::string>> plain = {
        {"import", transfer.string(), (tmp / "a.tif").string()},
        {"info", transfer.string()},
        {"info", transfer.string(), "--json", "--check"},
        {"batch", (tmp / "in").string(), "--out", (tmp / "out").string()},
        {"mosaic", (tmp / "in").string(), "--out", (tmp / "m.tif").string()},
    };
    for (const auto& args : plain) {
        SCOPED_TRACE(args[0]);
        const ProgramResult run = RunProgram(args, traced);
        ASSERT_EQ(run.exitStatus, 0)
            << run.err.substr(run.err.size() > 2000 ? run.err.size() - 2000 : 0);
        EXPECT_TRUE(loaded(run, "libZlHost.so")) << "the trace shows what was loaded";
        EXPECT_FALSE(loaded(run, "libZlHostGdal.so"));
        EXPECT_FALSE(loaded(run, "libgdal.so.32")) << "no GDAL";
        EXPECT_EQ(run.err.find("libproj.so"), std::string::npos) << "no PROJ";
    }
    // The summary says what the writer wrote as the file reads back.
    const engine::RasterFileInfo info = ReadBack(tmp / "a.tif");
    const ProgramResult again =
        RunProgram({"import", transfer.string(), (tmp / "a.tif").string(), "--overwrite", "-q"});
    EXPECT_EQ(again.out, (tmp / "a.tif").string() + " (" + info.title + "): 40 x 30 cells of " +
                             "30 x 30, " + info.crsName + ", elevation 1001 to 1068 " +
                             info.unitType + "\n");
    EXPECT_EQ(info.crsName, "NAD83 / UTM zone 13N (EPSG:26913) + NGVD29 height (m) (EPSG:7968)");

    const ProgramResult warped = RunProgram(
        {"import", transfer.string(), (tmp / "w.tif").string(), "--t-srs", "EPSG:4326"}, traced);
    ASSERT_EQ(warped.exitStatus, 0);
    EXPECT_TRUE(loaded(warped, "libZlHostGdal.so"));
}

TEST(ProgramLeanStart, AMissingOrBrokenGdalHalfFailsOnlyWhatNeedsIt) {
    sdts_test::TempDir tmp;
    const fs::path transfer = WriteTestTransfer(tmp / "in", "HALF", 40, 30);
    // The program's own libraries alone, under the names the loader asks for (their sonames,
    // the links the build makes beside them), found first through the library path.
    const fs::path built = fs::path(SDTS_IMPORT_PROGRAM).parent_path().parent_path() / "lib";
    const auto soname = [&built](const std::string& name) {
        const fs::path link = built / name;
        return fs::is_symlink(link) ? fs::read_symlink(link).filename() : fs::path(name);
    };
    const fs::path lib = tmp / "lib";
    fs::create_directories(lib);
    for (const char* name : {"libZlHost.so", "libImportSDTS.so"})
        fs::copy_file(built / name, lib / soname(name));
    ProgramOptions without;
    without.environment = {"LD_LIBRARY_PATH=" + lib.string()};
    const std::string half = (lib / soname("libZlHostGdal.so")).string();

    const struct {
        const char* what;
        const char* content;  // of the GDAL half; null: none
        std::string reason;
    } cases[] = {
        {"missing", nullptr, "cannot open shared object file: No such file or directory"},
        {"not a library", "not a library\n", "file too short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(half);
        if (c.content) std::ofstream(half) << c.content;
        const ProgramResult plain = RunProgram(
            {"import", transfer.string(), (tmp / "plain.tif").string(), "--overwrite", "-q"},
            without);
        EXPECT_EQ(plain.exitStatus, 0) << plain.err;
        const ProgramResult mosaic = RunProgram({"mosaic", (tmp / "in").string(), "--out",
                                                 (tmp / "m.tif").string(), "--overwrite", "-q"},
                                                without);
        EXPECT_EQ(mosaic.exitStatus, 0) << mosaic.err;
        const ProgramResult warped = RunProgram(
            {"import", transfer.string(), (tmp / "w.tif").string(), "--t-srs", "EPSG:4326", "-q"},
            without);
        EXPECT_EQ(warped.exitStatus, 1);
        EXPECT_EQ(
            warped.lastErrorLine(),
            "sdts-import: error: Cannot load the host's GDAL library " + half + ": " + c.reason);
        EXPECT_FALSE(fs::exists(tmp / "w.tif"));
    }
}

}  // namespace
}  // namespace tools_test
