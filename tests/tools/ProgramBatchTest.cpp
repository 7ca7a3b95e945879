// batch over a tree of writer-made transfers, one of them broken and one packed in an
// archive: the good ones imported, the broken one named, the exit status non-zero.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/TempDir.h"
#include "tests/tools/ProgramFixtures.h"
#include "tests/tools/ProgramRunner.h"
#include "tests/tools/TestArchives.h"
#include "tools/base/TextFormat.h"

namespace fs = std::filesystem;
using tools_test::Contains;
using tools_test::RunProgram;

namespace {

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
    // Only the modules the import does not read: a reason longer than a terminal's column.
    tools_test::WriteTestTransfer(in / "lone", "LONE", 10, 10,
                                  {"LDEF", "SPDM", "IREF", "XREF", "DDOM", "DDSH", "CEL0"});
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
        const engine::RasterFileInfo info = tools_test::ReadBack(tmp / "out" / e.file);
        EXPECT_EQ(info.width, e.width) << e.file;
        EXPECT_EQ(info.height, e.height) << e.file;
        EXPECT_EQ(info.crsName, "NAD83 / UTM zone 13N (EPSG:26913) + NGVD29 height (m) (EPSG:7968)")
            << e.file;
    }

    // The table: a line per transfer with its result; the archive's named as archive:path; a
    // failure with its short reason.
    EXPECT_TRUE(Contains(run.out, "transfer")) << run.out;
    EXPECT_TRUE(Contains(lineWith(run.out, (in / "broken/BAD1").string()), " failed      "))
        << run.out;
    EXPECT_TRUE(Contains(lineWith(run.out, (in / "broken/BAD1").string()),
                         "BAD1XREF.DDF: no such file or directory"))
        << run.out;
    EXPECT_TRUE(Contains(lineWith(run.out, (in / "packed.tgz").string() + ":p/PACK"), " ok "))
        << run.out;
    EXPECT_TRUE(Contains(lineWith(run.out, (in / "b/c/CCCC").string()), "CCCC.tif")) << run.out;
    // A reason is cut only on a terminal: here it is whole.
    EXPECT_TRUE(Contains(lineWith(run.out, (in / "lone/LONE").string()), " failed  ") &&
                Contains(lineWith(run.out, (in / "lone/LONE").string()),
                         "  LONECATD.DDF: not part of an SDTS raster transfer: none of the modules "
                         "the import reads (LDEF, SPDM, IREF, XREF, DDOM, DDSH, CEL0) is beside it "
                         "under its prefix \"LONE\""))
        << run.out;
    // A prefix met again is said so, in the table and after it.
    EXPECT_TRUE(Contains(lineWith(run.out, (in / "b/again/AAAA").string()),
                         "AAAA-2.tif (2nd transfer of its prefix)"))
        << run.out;
    EXPECT_TRUE(Contains(
        run.err, "sdts-import: 2 transfers have the prefix AAAA: " + (in / "a/AAAA").string() +
                     " as AAAA.tif, " + (in / "b/again/AAAA").string() + " as AAAA-2.tif\n"))
        << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 8) << run.out;
    // A line per start and per end, counted over all seven; the failures with their reasons,
    // then the closing line naming them.
    EXPECT_TRUE(Contains(run.err, "start " + (in / "b/c/CCCC").string() + "\n")) << run.err;
    EXPECT_TRUE(Contains(run.err, "[7/7] ")) << run.err;
    EXPECT_FALSE(Contains(run.err, "[8/")) << run.err;
    EXPECT_TRUE(Contains(run.err, "sdts-import: error: " + (in / "broken/BAD1XREF.DDF").string() +
                                      ": no such file or directory\n"))
        << run.err;
    EXPECT_EQ(run.lastErrorLine(),
              "sdts-import: error: 2 of 7 transfers failed: " + (in / "broken/BAD1").string() +
                  ", " + (in / "lone/LONE").string());
    EXPECT_TRUE(fs::is_empty(tmp / "tmp"));

    // Run again: every output exists, so every import is refused without --overwrite, with
    // both ways out named, and passed over with --skip-existing (the broken ones still fail).
    const auto again = RunProgram({"batch", in.string(), "--out", (tmp / "out").string(), "-q"});
    EXPECT_EQ(again.exitStatus, 1);
    EXPECT_TRUE(Contains(again.lastErrorLine(), "7 of 7 transfers failed")) << again.err;
    EXPECT_TRUE(Contains(again.err, (tmp / "out/CCCC.tif").string() +
                                        ": exists already; add --overwrite to replace it, or "
                                        "--skip-existing to keep it\n"))
        << again.err;
    const auto skipped = RunProgram(
        {"batch", in.string(), "--out", (tmp / "out").string(), "--skip-existing", "-q"});
    EXPECT_EQ(skipped.exitStatus, 1);
    EXPECT_TRUE(Contains(lineWith(skipped.out, (in / "b/c/CCCC").string()), " skipped "))
        << skipped.out;
    EXPECT_TRUE(Contains(skipped.lastErrorLine(), "2 of 7 transfers failed")) << skipped.err;
    EXPECT_EQ(RunProgram({"batch", (in / "a").string(), "--out", (tmp / "out").string(),
                          "--skip-existing", "-q"})
                  .exitStatus,
              0);
    // Skipped GeoTIFFs that lack their picture get it; the GeoTIFFs stay as they were.
    const std::string aaaa = tools_test::ReadFile(tmp / "out/AAAA.tif");
    const auto previews = RunProgram({"batch", (in / "a").string(), "--out", (tmp / "out").string(),
                                      "--skip-existing", "--previews"});
    EXPECT_EQ(previews.exitStatus, 0) << previews.err;
    EXPECT_TRUE(Contains(lineWith(previews.out, (in / "a/BBBB").string()),
                         " skipped  " + std::string(8, ' ')))
        << previews.out;
    EXPECT_TRUE(Contains(lineWith(previews.out, (in / "a/BBBB").string()), "(made BBBB.png)"))
        << previews.out;
    // Each transfer ends once.
    EXPECT_TRUE(Contains(previews.err, "[2/2] ") && !Contains(previews.err, "[3/")) << previews.err;
    EXPECT_TRUE(fs::is_regular_file(tmp / "out/AAAA.png"));
    EXPECT_TRUE(fs::is_regular_file(tmp / "out/BBBB.png"));
    EXPECT_EQ(tools_test::ReadFile(tmp / "out/AAAA.tif"), aaaa);

    // A destination that cannot be written in stops the batch at its first import, with one
    // message and no table.
    {
        tools_test::UnwritableDirectory readOnly(tmp / "ro");
        if (!readOnly.ok()) {
            std::printf("skipped the unwritable destination: root, and no immutable mark here\n");
        } else {
            const auto refused = RunProgram({"batch", in.string(), "--out", (tmp / "ro").string()});
            EXPECT_EQ(refused.exitStatus, 1) << refused.err;
            EXPECT_EQ(refused.out, "");
            EXPECT_EQ(refused.lastErrorLine().rfind("sdts-import: error: " + (tmp / "ro").string() +
                                                        ": cannot write in this directory: ",
                                                    0),
                      0u)
                << refused.err;
            EXPECT_TRUE(Contains(refused.lastErrorLine(),
                                 "; the batch stopped (0 of 7 transfers imported or kept)"))
                << refused.err;
            EXPECT_EQ(refused.err.find("error"), refused.err.rfind("error")) << refused.err;
            EXPECT_FALSE(Contains(refused.err, "[1/7]")) << refused.err;
        }
    }
    const auto replaced = RunProgram(
        {"batch", (in / "a").string(), "--out", (tmp / "out").string(), "--overwrite", "-q"});
    EXPECT_EQ(replaced.exitStatus, 0) << replaced.err;

    // Reprojected, two at a time.
    const auto reprojected =
        RunProgram({"batch", (in / "a").string(), "--out", (tmp / "wgs84").string(), "--t-srs",
                    "EPSG:4326", "-j", "2", "-q"});
    EXPECT_EQ(reprojected.exitStatus, 0) << reprojected.err;
    for (const char* file : {"AAAA.tif", "BBBB.tif"}) {
        EXPECT_EQ(tools_test::ReadBack(tmp / "wgs84" / file).crsName,
                  "WGS 84 (EPSG:4326) + NGVD29 height (m) (EPSG:7968)")
            << file;
    }
}

// A prefix met again is numbered around the names other transfers' own prefixes give: no two
// imports of a batch write one file.
TEST(ProgramBatch, NumberedNamesAvoidAnotherTransfersOwnName) {
    sdts_test::TempDir tmp;
    const fs::path in = tmp / "in";
    tools_test::WriteTestTransfer(in / "a", "AAAA", 20, 10);
    tools_test::WriteTestTransfer(in / "b", "AAAA", 30, 10);
    tools_test::WriteTestTransfer(in / "c", "AAAA-2", 40, 10);
    const auto run = RunProgram({"batch", in.string(), "--out", (tmp / "out").string(), "-q"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(tools_test::NamesIn(tmp / "out"),
              (std::vector<std::string>{"AAAA-2.tif", "AAAA-3.tif", "AAAA.tif"}));
    const struct {
        const char* file;
        int width;
    } expected[] = {{"AAAA.tif", 20}, {"AAAA-3.tif", 30}, {"AAAA-2.tif", 40}};
    for (const auto& e : expected) {
        EXPECT_EQ(tools_test::ReadBack(tmp / "out" / e.file).width, e.width) << e.file;
    }
    EXPECT_TRUE(Contains(run.out, "AAAA-3.tif (2nd transfer of its prefix)")) << run.out;
}

TEST(ProgramBatch, NothingFoundIsAFailureThatMakesNothing) {
    sdts_test::TempDir tmp;
    fs::create_directory(tmp / "empty");
    const auto run =
        RunProgram({"batch", (tmp / "empty").string(), "--out", (tmp / "out").string()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.lastErrorLine(),
              "sdts-import: error: no SDTS transfer found under " + (tmp / "empty").string());
    EXPECT_FALSE(fs::exists(tmp / "out"));

    // --out naming a file says so.
    tools_test::WriteTestTransfer(tmp / "a", "AAAA", 10, 10);
    { std::ofstream(tmp / "a.tif") << "x"; }
    const auto file =
        RunProgram({"batch", (tmp / "a").string(), "--out", (tmp / "a.tif").string()});
    EXPECT_EQ(file.exitStatus, 1);
    EXPECT_TRUE(Contains(file.lastErrorLine(), "a.tif: exists and is not a directory")) << file.err;
}

TEST(ProgramBatch, ZipArchivesRefusedArchivesAndWideNamesAreCountedAndAligned) {
    sdts_test::TempDir tmp;
    const fs::path in = tmp / "in";
    // Names with letters of two bytes and ideographs of two columns.
    const std::string accented = "Mont\xC3\xA9z\xC3\xBCma";
    const std::string wide = "\xE5\xB1\xB1\xE5\x9C\xB0";
    tools_test::WriteTestTransfer(in / accented, "MONT", 20, 20);
    tools_test::WriteTestTransfer(in / wide, "YAMA", 20, 20);
    tools_test::WriteTestTransfer(tmp / "zipped", "ZIPP", 20, 20);
    tools_test::WriteArchive(in / "zipped.zip", tools_test::EntriesOfDirectory(tmp / "zipped", "z"),
                             false, tools_test::ArchiveFormat::Zip);
    { std::ofstream(in / "junk.tgz") << "not an archive"; }

    tools_test::ProgramOptions options;
    fs::create_directory(tmp / "tmp");
    options.environment = {"TMPDIR=" + (tmp / "tmp").string()};
    const auto run = RunProgram({"batch", in.string(), "--out", (tmp / "out").string()}, options);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(tools_test::NamesIn(tmp / "out"),
              (std::vector<std::string>{"MONT.tif", "YAMA.tif", "ZIPP.tif"}));
    // Four transfers counted alike in the lines and in the closing line.
    EXPECT_TRUE(Contains(run.err, "[4/4] ")) << run.err;
    EXPECT_EQ(run.lastErrorLine(),
              "sdts-import: error: 1 of 4 transfers failed: " + (in / "junk.tgz").string());
    EXPECT_TRUE(Contains(lineWith(run.out, "junk.tgz"), "cannot read the archive")) << run.out;
    // Every row's result starts at the same column as the header's, counted as a terminal
    // shows the names.
    std::istringstream rows(run.out);
    std::string header;
    std::getline(rows, header);
    const size_t column = header.find("result");
    ASSERT_NE(column, std::string::npos);
    size_t n = 0;
    for (std::string row; std::getline(rows, row); ++n) {
        size_t bytes = 0;
        for (const char* result : {" ok ", " failed "}) {
            if (row.find(result) != std::string::npos) bytes = row.find(result) + 1;
        }
        ASSERT_NE(bytes, 0u) << row;
        EXPECT_EQ(DisplayWidth(row.substr(0, bytes)), column) << row;
    }
    EXPECT_EQ(n, 4u);
    EXPECT_TRUE(fs::is_empty(tmp / "tmp"));
}

TEST(ProgramBatch, JsonEventsNameEachTransfer) {
    sdts_test::TempDir tmp;
    tools_test::WriteTestTransfer(tmp / "in/a", "AAAA", 20, 20);
    tools_test::WriteTestTransfer(tmp / "in/b", "BBBB", 20, 20, {"CEL0"});
    const auto run = RunProgram(
        {"batch", (tmp / "in").string(), "--out", (tmp / "out").string(), "--progress=json"});
    EXPECT_EQ(run.exitStatus, 1);
    std::map<std::string, std::vector<std::string>> events;
    std::set<size_t> ended;  // the count each end event gives, one for every transfer
    std::set<std::string> errorLines;
    std::string failedError;  // the failed end event's whole error, beside its short reason
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json j = nlohmann::json::parse(line);  // every line is one object
        if (!j.contains("transfer")) {
            EXPECT_TRUE(j.contains("error") || j.contains("note")) << line;
            if (j.contains("error")) errorLines.insert(j["error"].get<std::string>());
            continue;
        }
        const std::string name = fs::path(j["transfer"].get<std::string>()).filename().string();
        if (j.contains("event")) {
            EXPECT_EQ(j.value("total", 0u), 2u) << line;
            if (j["event"] == "end") ended.insert(j.value("ended", 0u));
            if (j.value("result", "") == "failed") failedError = j.value("error", "");
            events[name].push_back(
                j["event"].get<std::string>() +
                (j.contains("result") ? " " + j["result"].get<std::string>() : ""));
        } else if (events[name].empty() || events[name].back() != "progress") {
            events[name].push_back("progress");
        }
    }
    EXPECT_EQ(events["AAAA"], (std::vector<std::string>{"start", "progress", "end ok"}));
    EXPECT_EQ(events["BBBB"].front(), "start");
    EXPECT_EQ(events["BBBB"].back(), "end failed");
    EXPECT_EQ(ended, (std::set<size_t>{1, 2}));
    EXPECT_NE(failedError.find((tmp / "in/b/BBBB").string()), std::string::npos) << failedError;
    EXPECT_EQ(errorLines.count(failedError), 1u) << failedError;
}

TEST(ProgramBatch, TwoSkipExistingBatchesIntoOneDirectoryBothSucceed) {
    sdts_test::TempDir tmp;
    constexpr int kTransfers = 24;
    for (int i = 0; i < kTransfers; ++i) {
        const std::string prefix = "Q" + std::to_string(100 + i);
        tools_test::WriteTestTransfer(tmp / "in" / prefix, prefix, 80, 60);
    }
    // Both start at once over the same transfers: an output one of them finished while the
    // other was importing it is the other's to skip, not a failure.
    const std::vector<std::string> args = {"batch",
                                           (tmp / "in").string(),
                                           "--out",
                                           (tmp / "out").string(),
                                           "--skip-existing",
                                           "-j",
                                           "2",
                                           "-q"};
    tools_test::ProgramResult runs[2];
    std::thread second([&] { runs[1] = RunProgram(args); });
    runs[0] = RunProgram(args);
    second.join();
    int imported = 0;
    for (const tools_test::ProgramResult& run : runs) {
        EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
        int ok = 0;
        int skipped = 0;
        std::istringstream table(run.out);
        for (std::string line; std::getline(table, line);) {
            ok += Contains(line, "  ok  ");
            skipped += Contains(line, "  skipped  ");
        }
        EXPECT_EQ(ok + skipped, kTransfers) << run.out;
        imported += ok;
    }
    // Each output was written once, and nothing else is left.
    EXPECT_EQ(imported, kTransfers);
    std::vector<std::string> expected;
    for (int i = 0; i < kTransfers; ++i)
        expected.push_back("Q" + std::to_string(100 + i) + ".tif");
    EXPECT_EQ(tools_test::NamesIn(tmp / "out"), expected);
}

// A reader of the progress that does not read (`2>&1 | sleep 20`) never holds the work back:
// every output is complete while the pipe, of one page, is still unread; the events then reach
// the reader whole and in order, the progress lines the pipe did not take dropped.
TEST(ProgramBatch, AStalledProgressReaderDoesNotHoldTheWorkBack) {
    sdts_test::TempDir tmp;
    // Their events alone take some 20 KiB: five times what the pipe holds.
    constexpr int kTransfers = 40;
    for (int i = 0; i < kTransfers; ++i) {
        const std::string prefix = "S" + std::to_string(100 + i);
        tools_test::WriteTestTransfer(tmp / "in" / prefix, prefix, 100, 100);
    }
    const fs::path out = tmp / "out";
    tools_test::ProgramOptions options;
    options.stallSeconds = 20;
    options.readErrorOnlyOnce = [&] {
        std::error_code ec;
        return fs::is_directory(out, ec) &&
               tools_test::NamesIn(out).size() == static_cast<size_t>(kTransfers);
    };
    const auto run = RunProgram(
        {"batch", (tmp / "in").string(), "--out", out.string(), "-j", "2", "--progress", "json"},
        options);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(run.metWhileStalled) << "the outputs waited for the reader";
    size_t ends = 0;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json j = nlohmann::json::parse(line);  // whole lines only
        if (j.value("event", "") == "end") ++ends;
    }
    EXPECT_EQ(ends, static_cast<size_t>(kTransfers));
}
