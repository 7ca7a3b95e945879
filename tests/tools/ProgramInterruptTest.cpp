// A run ended by a signal: every catchable signal that ends the process stops the import,
// removes the unfinished output, the private directory beside it and the unpacked archive,
// and exits 128 + the signal's number. A run killed outright (SIGKILL) cannot clean up: the
// next run into the same directories removes what it left, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/TempDir.h"
#include "tests/tools/ProgramFixtures.h"
#include "tests/tools/ProgramRunner.h"
#include "tests/tools/TestArchives.h"
#include "tools/input/TempDirectory.h"

namespace fs = std::filesystem;
using tools_test::RunProgram;

namespace {

// Large enough to take a while: the signal comes early in the copy (at 10 % or more).
constexpr const char* kUnderWay = "reading 10%";

struct Fixture {
    sdts_test::TempDir tmp;
    fs::path archive;
    Fixture() {
        tools_test::WriteTestTransfer(tmp / "big", "BIG1", 6000, 6000);
        archive = tmp / "big.tar";
        tools_test::WriteArchive(archive, tools_test::EntriesOfDirectory(tmp / "big", "big"),
                                 false);
        fs::create_directory(tmp / "out");
        fs::create_directory(tmp / "tmp");
    }
    tools_test::ProgramOptions options(int signal) const {
        tools_test::ProgramOptions o;
        o.environment = {"TMPDIR=" + (tmp / "tmp").string()};
        o.interruptWhenErrorHas = kUnderWay;
        o.interruptSignal = signal;
        return o;
    }
};

}  // namespace

TEST(ProgramInterrupt, EverySignalThatEndsTheRunLeavesNothing) {
    const Fixture f;
    struct Case {
        const char* name;
        int signal;
    } cases[] = {{"SIGHUP", SIGHUP},
                 {"SIGINT", SIGINT},
                 {"SIGQUIT", SIGQUIT},
                 {"SIGTERM", SIGTERM},
                 {"SIGPIPE", SIGPIPE}};
    for (const Case& c : cases) {
        // From the archive: both the staging directory beside the output and the unpacked
        // transfer in the temporary directory exist when the signal comes.
        const auto run = RunProgram(
            {"import", f.archive.string(), (f.tmp / "out/big.tif").string()}, f.options(c.signal));
        ASSERT_TRUE(run.interruptSent) << c.name << "\n" << run.err;
        EXPECT_EQ(run.signal, 0) << c.name;
        EXPECT_EQ(run.exitStatus, 128 + c.signal) << c.name << "\n" << run.err;
        EXPECT_EQ(run.lastErrorLine(),
                  "sdts-import: error: interrupted; the unfinished output was removed")
            << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_TRUE(fs::is_empty(f.tmp / "out")) << c.name;
        EXPECT_TRUE(fs::is_empty(f.tmp / "tmp")) << c.name;
    }
}

// The last line says exactly what a signal left: what is complete stays, and is said to; what
// was unfinished was removed.
TEST(ProgramInterrupt, TheLastLineSaysWhatStaysAndWhatWent) {
    const Fixture f;
    // During the preview, once the GeoTIFF is in place.
    const fs::path tif = f.tmp / "out/big.tif";
    const fs::path png = f.tmp / "out/big.png";
    tools_test::ProgramOptions options = f.options(SIGTERM);
    options.interruptWhenErrorHas = "writing 100%";
    const auto preview = RunProgram({"import", (f.tmp / "big").string(), tif.string(), "--preview",
                                     png.string(), "--progress", "plain"},
                                    options);
    ASSERT_TRUE(preview.interruptSent) << preview.err;
    EXPECT_EQ(preview.exitStatus, 128 + SIGTERM) << preview.err;
    EXPECT_EQ(preview.lastErrorLine().rfind(
                  "sdts-import: error: interrupted; " + tif.string() + " is complete and stays", 0),
              0u)
        << preview.err;
    EXPECT_TRUE(fs::is_regular_file(tif));
    EXPECT_FALSE(fs::exists(png));
    EXPECT_EQ(tools_test::NamesIn(f.tmp / "out"), std::vector<std::string>{"big.tif"});

    // A batch whose standard output closes as it prints its table: every output is complete.
    for (int i = 0; i < 3; ++i) {
        const std::string prefix = "B00" + std::to_string(i);
        tools_test::WriteTestTransfer(f.tmp / "many" / prefix, prefix, 50, 50);
    }
    tools_test::ProgramOptions closed;
    closed.outputClosed = true;
    const auto batch = RunProgram(
        {"batch", (f.tmp / "many").string(), "--out", (f.tmp / "batch").string(), "-q"}, closed);
    EXPECT_EQ(batch.exitStatus, 128 + SIGPIPE) << batch.err;
    EXPECT_EQ(batch.lastErrorLine(), "sdts-import: error: interrupted; 3 complete outputs stay")
        << batch.err;
    EXPECT_EQ(tools_test::NamesIn(f.tmp / "batch"),
              (std::vector<std::string>{"B000.tif", "B001.tif", "B002.tif"}));
}

TEST(ProgramInterrupt, TheNextRunRemovesWhatAKilledRunLeft) {
    const Fixture f;
    const fs::path out = f.tmp / "out";
    // Look-alikes that are not a dead run's: a live process's (this test's own, made first),
    // one without the owner's mark, a file, and another program's directory.
    const TempDirectory live(out, ".sdts-import-");
    fs::create_directory(out / ".sdts-import-1-unmark");
    { std::ofstream(out / ".sdts-import-2-afile"); }
    fs::create_directory(f.tmp / "tmp/sdts-import-other");
    const std::vector<std::string> others = tools_test::NamesIn(out);
    const std::vector<std::string> otherTemporaries = tools_test::NamesIn(f.tmp / "tmp");

    const auto killed =
        RunProgram({"import", f.archive.string(), (out / "big.tif").string()}, f.options(SIGKILL));
    ASSERT_TRUE(killed.interruptSent);
    ASSERT_EQ(killed.signal, SIGKILL);
    // Its private directories stay: one beside the output, one in the temporary directory.
    ASSERT_EQ(tools_test::NamesIn(out).size(), others.size() + 1);
    ASSERT_EQ(tools_test::NamesIn(f.tmp / "tmp").size(), otherTemporaries.size() + 1);

    tools_test::ProgramOptions options;
    options.environment = {"TMPDIR=" + (f.tmp / "tmp").string()};
    const auto next =
        RunProgram({"import", f.archive.string(), (out / "big.tif").string(), "-q"}, options);
    ASSERT_EQ(next.exitStatus, 0) << next.err;
    std::vector<std::string> expected = others;
    expected.push_back("big.tif");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tools_test::NamesIn(out), expected);
    EXPECT_EQ(tools_test::NamesIn(f.tmp / "tmp"), otherTemporaries);
}

TEST(ProgramInterrupt, ARenamedDestinationKeepsNothingOfTheRun) {
    const Fixture f;
    // The destination's directory moves away mid-run: the private directory beside the output
    // goes with it, and is removed there, whether the run ends by itself or by a signal.
    for (const bool reproject : {false, true}) {
        SCOPED_TRACE(reproject ? "reprojecting, interrupted" : "importing to its end");
        const fs::path out = f.tmp / "renamed";
        const fs::path moved = f.tmp / "moved";
        fs::create_directory(out);
        tools_test::ProgramOptions options = f.options(SIGINT);
        options.interruptWhenErrorHas = reproject ? "reprojecting 10%" : kUnderWay;
        options.whenErrorHas = [&] { fs::rename(out, moved); };
        options.onlyRunWhenErrorHas = !reproject;
        std::vector<std::string> args = {"import", (f.tmp / "big").string(),
                                         (out / "big.tif").string()};
        if (reproject) args.insert(args.end(), {"--t-srs", "EPSG:4326"});
        const auto run = RunProgram(args, options);
        ASSERT_TRUE(run.interruptSent) << run.err;
        if (reproject) {
            EXPECT_EQ(run.exitStatus, 128 + SIGINT) << run.err;
        } else {
            EXPECT_EQ(run.exitStatus, 1) << run.err;
            // The real reason, not the rename's "no such file or directory".
            EXPECT_EQ(run.lastErrorLine(), "sdts-import: error: " + out.string() +
                                               ": was removed or renamed while the run went on");
        }
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(tools_test::NamesIn(moved), std::vector<std::string>{}) << run.err;
        EXPECT_TRUE(fs::is_empty(f.tmp / "tmp"));
        fs::remove_all(moved);
    }
}
