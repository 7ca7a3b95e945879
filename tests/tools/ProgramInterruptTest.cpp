// Interrupting a running import: exit status 130, nothing at the destination and no
// temporary files left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/common/TempDir.h"
#include "tests/tools/ProgramFixtures.h"
#include "tests/tools/ProgramRunner.h"
#include "tests/tools/TestArchives.h"

namespace fs = std::filesystem;
using tools_test::RunProgram;

TEST(ProgramInterrupt, SigintDuringAnImportLeavesNothing) {
    sdts_test::TempDir tmp;
    // Large enough to take a while: the signal comes as the copy starts.
    const fs::path big = tools_test::WriteTestTransfer(tmp / "big", "BIG1", 6000, 6000);
    tools_test::WriteArchive(tmp / "big.tar", tools_test::EntriesOfDirectory(tmp / "big", "big"),
                             false);
    fs::create_directory(tmp / "out");
    fs::create_directory(tmp / "tmp");

    for (const fs::path& input : {big, tmp / "big.tar"}) {
        tools_test::ProgramOptions options;
        options.environment = {"TMPDIR=" + (tmp / "tmp").string()};
        // The first progress line: the copy is under way.
        options.interruptWhenErrorHas = "importing... 0%\n";
        const auto run =
            RunProgram({"import", input.string(), (tmp / "out/big.tif").string()}, options);
        ASSERT_TRUE(run.interruptSent) << input << "\n" << run.err;
        EXPECT_EQ(run.exitStatus, 130) << input << "\n" << run.err;
        EXPECT_EQ(run.lastErrorLine(),
                  "sdts-import: error: interrupted; the unfinished output was removed");
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(fs::is_empty(tmp / "out")) << input;
        EXPECT_TRUE(fs::is_empty(tmp / "tmp")) << input;
    }
}
