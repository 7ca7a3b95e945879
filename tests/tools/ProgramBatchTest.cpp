// batch over a tree of writer-made transfers, one of them broken and one packed in an
// archive: the good ones imported, the broken one named, the exit status non-zero.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/common/TempDir.h"
#include "tests/tools/ProgramFixtures.h"
#include "tests/tools/ProgramRunner.h"
#include "tests/tools/TestArchives.h"

namespace fs = std::filesystem;
using tools_test::RunProgram;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The line of text that holds part; "" when none does.
std::string lineWith(const std::string& text, const std::string& part) {
    const size_t at = text.find(part);
    if (at == std::string::npos) return "";
    const size_t start = text.rfind('\n', at);
    const size_t end = text.find('\n', at);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end == std::string::npos ? std::string::npos : end - start - 1);
}

}  // namespace

TEST(ProgramBatch, ImportsTheGoodTransfersAndNamesTheBrokenOne) {
    sdts_test::TempDir tmp;
    const fs::path in = tmp / "in";
    tools_test::WriteTestTransfer(in / "a", "AAAA", 60, 40);
    tools_test::WriteTestTransfer(in / "a", "BBBB", 30, 50);  // two transfers in one directory
    tools_test::WriteTestTransfer(in / "b/c", "CCCC", 450, 20);
    tools_test::WriteTestTransfer(in / "b/again", "AAAA", 10, 10);  // a prefix met twice
    tools_test::WriteTestTransfer(in / "broken", "BAD1", 20, 20, {"XREF"});
    tools_test::WriteTestTransfer(tmp / "packed", "PACK", 25, 25);
    tools_test::WriteArchive(in / "packed.tgz",
                             tools_test::EntriesOfDirectory(tmp / "packed", "p"));

    tools_test::ProgramOptions options;
    fs::create_directory(tmp / "tmp");
    options.environment = {"TMPDIR=" + (tmp / "tmp").string()};
    const auto run =
        RunProgram({"batch", in.string(), "--out", (tmp / "out").string(), "-j", "3"}, options);
    EXPECT_EQ(run.exitStatus, 1) << run.err;

    EXPECT_EQ(
        tools_test::NamesIn(tmp / "out"),
        (std::vector<std::string>{"AAAA-2.tif", "AAAA.tif", "BBBB.tif", "CCCC.tif", "PACK.tif"}));
    struct Expected {
        const char* file;
        int width;
        int height;
    } expected[] = {{"AAAA.tif", 60, 40},
                    {"AAAA-2.tif", 10, 10},
                    {"BBBB.tif", 30, 50},
                    {"CCCC.tif", 450, 20},
                    {"PACK.tif", 25, 25}};
    for (const Expected& e : expected) {
        const RasterFileInfo info = tools_test::ReadBack(tmp / "out" / e.file);
        EXPECT_EQ(info.width, e.width) << e.file;
        EXPECT_EQ(info.height, e.height) << e.file;
        EXPECT_EQ(info.crsName, "NAD83 / UTM zone 13N (EPSG:26913)") << e.file;
    }

    // The table: a line per transfer with its result; the archive's named as archive:path.
    EXPECT_TRUE(contains(run.out, "transfer")) << run.out;
    EXPECT_TRUE(contains(lineWith(run.out, (in / "broken/BAD1").string()), " failed ")) << run.out;
    EXPECT_TRUE(contains(lineWith(run.out, (in / "packed.tgz").string() + ":p/PACK"), " ok "))
        << run.out;
    EXPECT_TRUE(contains(lineWith(run.out, (in / "b/c/CCCC").string()), "CCCC.tif")) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 7) << run.out;
    // The failure with its reason, then the closing line naming it.
    EXPECT_TRUE(contains(run.err, "BAD1XREF.DDF")) << run.err;
    EXPECT_EQ(run.lastErrorLine(),
              "sdts-import: error: 1 of 6 transfers failed: " + (in / "broken/BAD1").string());
    EXPECT_TRUE(fs::is_empty(tmp / "tmp"));

    // Run again: every output exists, so every import is refused without --overwrite.
    const auto again = RunProgram({"batch", in.string(), "--out", (tmp / "out").string(), "-q"});
    EXPECT_EQ(again.exitStatus, 1);
    EXPECT_TRUE(contains(again.lastErrorLine(), "6 of 6 transfers failed")) << again.err;
    const auto replaced = RunProgram(
        {"batch", (in / "a").string(), "--out", (tmp / "out").string(), "--overwrite", "-q"});
    EXPECT_EQ(replaced.exitStatus, 0) << replaced.err;

    // Reprojected, two at a time.
    const auto reprojected =
        RunProgram({"batch", (in / "a").string(), "--out", (tmp / "wgs84").string(), "--t-srs",
                    "EPSG:4326", "-j", "2", "-q"});
    EXPECT_EQ(reprojected.exitStatus, 0) << reprojected.err;
    for (const char* file : {"AAAA.tif", "BBBB.tif"}) {
        EXPECT_EQ(tools_test::ReadBack(tmp / "wgs84" / file).crsName, "WGS 84 (EPSG:4326)") << file;
    }
}

TEST(ProgramBatch, NothingFoundIsAFailure) {
    sdts_test::TempDir tmp;
    fs::create_directory(tmp / "empty");
    const auto run =
        RunProgram({"batch", (tmp / "empty").string(), "--out", (tmp / "out").string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.lastErrorLine(),
              "sdts-import: error: no SDTS transfer found under " + (tmp / "empty").string());
}
