// Destinations that fail under a batch or a mosaic: a volume that fills, a forecast that finds
// too little room, a directory removed or renamed while the run goes on. One failure, one
// message, naming the user's path (the output or its directory, never the private directory's
// descriptor) with the real reason; the batch stops at the first such failure and keeps what is
// complete; nothing of the run is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/HostProbes.h"
#include "tests/common/TempDir.h"
#include "tests/tools/InProcessRun.h"
#include "tests/tools/ProgramFixtures.h"
#include "tests/tools/ProgramRunner.h"

namespace fs = std::filesystem;
using tools_test::Contains;

namespace {

// Six transfers of size x size cells under in.
void writeTransfers(const fs::path& in, int size) {
    for (int i = 0; i < 6; ++i) {
        const std::string prefix = "Q00" + std::to_string(i);
        tools_test::WriteTestTransfer(in / prefix, prefix, size, size);
    }
}

// The names in directory that are not complete outputs (GeoTIFFs): what a run left behind.
std::vector<std::string> leftOver(const fs::path& directory) {
    std::vector<std::string> names = tools_test::NamesIn(directory);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) {
                                   return n.size() > 4 && n.compare(n.size() - 4, 4, ".tif") == 0;
                               }),
                names.end());
    return names;
}

}  // namespace

TEST(DestinationFailure, AFullOrTooSmallVolumeEndsTheRunWithOneMessage) {
    sdts_test::TempDir tmp;
    const fs::path in = tmp / "in";
    const fs::path out = tmp / "out";
    writeTransfers(in, 300);
    // A volume with room for two and a half of the batch's outputs.
    ASSERT_EQ(tools_test::RunInProcess(
                  {"import", (in / "Q000").string(), (tmp / "one.tif").string(), "-q"})
                  .exitStatus,
              0);
    const uint64_t room = fs::file_size(tmp / "one.tif") * 5 / 2;
    const struct Case {
        const char* what;
        std::vector<std::string> args;
        std::function<void(sdts_test::TestFileSystem&)> volume;
        std::string says;  // the start of the error line
    } cases[] = {
        {"a batch whose volume fills after the first outputs",
         {"batch", in.string(), "--out", out.string(), "-j", "1", "-q"},
         [room](sdts_test::TestFileSystem& f) { f.bytesUntilFull = room; },
         (out / "Q00").string()},
        {"a mosaic whose room is forecast too small",
         {"mosaic", in.string(), "--out", (out / "m.tif").string(), "-q"},
         [](sdts_test::TestFileSystem& f) { f.freeBytes = 1 << 20; },
         out.string() + ": not enough free space for the transfers' uncompressed cells and the "
                        "GeoTIFF: it needs up to "},
        {"a mosaic whose volume fills as its members are read",
         {"mosaic", in.string(), "--out", (out / "m.tif").string(), "-q"},
         [](sdts_test::TestFileSystem& f) { f.bytesUntilFull = 1 << 20; },
         (out / "m.tif").string() + ": cannot write the file: no space left on device"},
        {"a mosaic whose volume fills as it is written",
         {"mosaic", in.string(), "--out", (out / "m.tif").string(), "-q"},
         [](sdts_test::TestFileSystem& f) { f.bytesUntilFull = 6 * 300 * 300 * 4 + 1000; },
         (out / "m.tif").string() + ": cannot write the file: no space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        tools_test::InProcessResult run;
        {
            sdts_test::TestFileSystem volume;
            c.volume(volume);
            run = tools_test::RunInProcess(c.args);
        }
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.error.rfind(c.says, 0), 0u) << run.error;
        EXPECT_EQ(run.error.find("/proc/"), std::string::npos) << run.error;
        if (fs::exists(out)) EXPECT_EQ(leftOver(out), std::vector<std::string>{});
    }
    // The batch kept what it completed, said how many, and started nothing after the failure.
    fs::remove_all(out);
    sdts_test::TestFileSystem volume;
    volume.bytesUntilFull = room;
    const auto run =
        tools_test::RunInProcess({"batch", in.string(), "--out", out.string(), "-j", "1", "-q"});
    const size_t kept = tools_test::NamesIn(out).size();
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 6u);
    EXPECT_TRUE(Contains(run.error, ": no space left on device; the batch stopped (" +
                                        std::to_string(kept) + " of 6 transfers imported or kept)"))
        << run.error;
}

TEST(DestinationFailure, ADirectoryRemovedOrRenamedUnderTheRunIsSaidSo) {
    sdts_test::TempDir tmp;
    const fs::path in = tmp / "in";
    const fs::path out = tmp / "out";
    const fs::path moved = tmp / "moved";
    writeTransfers(in, 1500);  // large enough for the run to be under way when its directory goes
    const struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* when;  // the progress text at which the directory goes
        bool rename;
    } cases[] = {
        {"a batch's directory removed",
         {"batch", in.string(), "--out", out.string(), "-j", "1"},
         "[1/6]",
         false},
        {"a batch's directory renamed",
         {"batch", in.string(), "--out", out.string(), "-j", "1"},
         "[1/6]",
         true},
        {"a mosaic's directory removed",
         {"mosaic", in.string(), "--out", (out / "m.tif").string(), "--progress", "plain"},
         "mosaicking",
         false},
        {"a mosaic's directory renamed",
         {"mosaic", in.string(), "--out", (out / "m.tif").string(), "--progress", "plain"},
         "mosaicking",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        fs::remove_all(moved);
        fs::create_directories(out);
        tools_test::ProgramOptions options;
        options.interruptWhenErrorHas = c.when;
        options.onlyRunWhenErrorHas = true;
        options.whenErrorHas = [&] {
            if (c.rename) {
                fs::rename(out, moved);
            } else {
                fs::remove_all(out);
            }
        };
        const auto run = tools_test::RunProgram(c.args, options);
        ASSERT_TRUE(run.interruptSent) << run.err;
        EXPECT_EQ(run.exitStatus, 1) << run.err;
        EXPECT_EQ(run.lastErrorLine().rfind("sdts-import: error: " + out.string() +
                                                ": was removed or renamed while the run went on",
                                            0),
                  0u)
            << run.err;
        // One message: no failure of each import after it.
        EXPECT_EQ(run.err.find("error"), run.err.rfind("error")) << run.err;
        EXPECT_FALSE(fs::exists(out));
        if (c.rename) EXPECT_EQ(leftOver(moved), std::vector<std::string>{});
    }
}
