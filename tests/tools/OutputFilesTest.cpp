// The files a run writes: the move into place that never replaces a file that appeared at the
// destination, the checks of a destination, the directories made for an output, and the
// removal of what a killed run left (only that).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/common/TempDir.h"
#include "tests/tools/ProgramFixtures.h"
#include "tests/tools/TestArchives.h"
#include "tools/base/ToolError.h"
#include "tools/input/InputFiles.h"
#include "tools/input/TempDirectory.h"
#include "tools/input/TransferDiscovery.h"
#include "tools/staging/StagedOutput.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(OutputFiles, TheMoveNeverReplacesAFileThatAppeared) {
    sdts_test::TempDir tmp;
    write(tmp / "staged.tif", "new");
    // Another run's output lands at the destination just before the move.
    write(tmp / "out.tif", "theirs");
    try {
        MoveNoReplace(tmp / "staged.tif", tmp / "out.tif");
        ADD_FAILURE() << "moved over an existing file";
    } catch (const ToolError& e) {
        EXPECT_EQ(std::string(e.what()), (tmp / "out.tif").string() +
                                             ": appeared while the import ran; add --overwrite "
                                             "to replace it");
    }
    EXPECT_EQ(tools_test::ReadFile(tmp / "out.tif"), "theirs");
    EXPECT_EQ(tools_test::ReadFile(tmp / "staged.tif"), "new");
    // A dangling symbolic link is a name taken too.
    fs::create_symlink("nowhere", tmp / "link.tif");
    EXPECT_THROW(MoveNoReplace(tmp / "staged.tif", tmp / "link.tif"), ToolError);
    EXPECT_TRUE(fs::is_symlink(tmp / "link.tif"));

    MoveNoReplace(tmp / "staged.tif", tmp / "free.tif");
    EXPECT_EQ(tools_test::ReadFile(tmp / "free.tif"), "new");
    EXPECT_FALSE(fs::exists(tmp / "staged.tif"));
    try {
        MoveNoReplace(tmp / "gone.tif", tmp / "other.tif");
        ADD_FAILURE() << "moved a missing file";
    } catch (const ToolError& e) {
        EXPECT_NE(std::string(e.what()).find("no such file or directory"), std::string::npos)
            << e.what();
    }
}

TEST(OutputFiles, DestinationsThatCannotTakeTheGeoTiff) {
    sdts_test::TempDir tmp;
    const fs::path cells = tools_test::WriteTestTransfer(tmp / "t", "DEST", 10, 10);
    ASSERT_EQ(::mkfifo((tmp / "fifo.tif").c_str(), 0600), 0);
    write(tmp / "exists.tif", "x");
    InputFiles inputs;
    inputs.addTransfer(TransferOfModule(cells));
    fs::create_symlink(cells, tmp / "link.tif");
    // A link to nothing is a name that exists: never followed to make its target.
    fs::create_symlink(tmp / "nowhere/d.tif", tmp / "dangling.tif");
    struct Case {
        fs::path destination;
        bool overwrite;
        std::string error;  // "" when accepted
    } cases[] = {
        {tmp / "new.tif", false, ""},
        {tmp / "exists.tif", true, ""},
        {tmp / "missing/dir/new.tif", false, ""},  // OutputDirectory makes it
        {tmp / "exists.tif", false, "exists already; add --overwrite to replace it"},
        {tmp / "t", true, "is a directory"},
        {tmp / "fifo.tif", true, "is not a regular file"},
        {tmp / "link.tif", true, "is the input file " + cells.string()},
        {cells, true, "is the input file " + cells.string()},
        {tmp / "dangling.tif", false,
         "exists already, a symbolic link to nothing; add --overwrite to replace the link"},
        {tmp / "dangling.tif", true, ""},
    };
    for (const Case& c : cases) {
        try {
            CheckDestination(c.destination, c.overwrite, &inputs);
            EXPECT_EQ(c.error, "") << c.destination;
        } catch (const ToolError& e) {
            EXPECT_NE(c.error, "") << c.destination << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).rfind(c.destination.string() + ": " + c.error, 0), 0u)
                << e.what();
        }
    }
}

TEST(OutputFiles, DirectoriesMadeForAnOutputGoWhenLeftEmpty) {
    sdts_test::TempDir tmp;
    {
        const OutputDirectory dir(tmp / "a/b/c");
        EXPECT_EQ(dir.made(), tmp / "a");
        EXPECT_TRUE(fs::is_directory(tmp / "a/b/c"));
    }
    EXPECT_FALSE(fs::exists(tmp / "a"));
    {
        const OutputDirectory dir(tmp / "a/b/c");
        write(tmp / "a/b/c/out.tif", "done");
    }
    EXPECT_TRUE(fs::exists(tmp / "a/b/c/out.tif"));
    {
        const OutputDirectory existing(tmp / "a/b");
        EXPECT_EQ(existing.made(), fs::path());
    }
    write(tmp / "file", "x");
    EXPECT_THROW(OutputDirectory(tmp / "file"), ToolError);
    EXPECT_THROW(OutputDirectory(tmp / "file/sub"), ToolError);
}

TEST(OutputFiles, OnlyLeftoversOfAGoneRunAreRemoved) {
    sdts_test::TempDir tmp;
    // A run still going (this process); made first, since making one removes leftovers.
    const TempDirectory live(tmp.path(), ".sdts-import-");
    // A run that is gone: its marker names a process id no process has (beyond pid_max).
    fs::path gone;
    {
        // Its marker as this process writes one, with the other id.
        const TempDirectory made(tmp.path(), ".sdts-import-");
        gone = tmp / ".sdts-import-999999999-zzzzzz";
        fs::create_directory(gone);
        std::string marker = tools_test::ReadFile(made.path() / kOwnerMarkerName);
        const std::string pid = "pid=" + std::to_string(::getpid()) + "\n";
        marker.replace(marker.find(pid), pid.size(), "pid=999999999\n");
        write(gone / kOwnerMarkerName, marker);
        write(gone / "out.tif", "partial");
    }
    fs::create_directory(tmp / ".sdts-import-1-nomark");
    fs::create_directory(tmp / ".sdts-import-x-abcdef");  // not a process id
    write(tmp / ".sdts-import-1-afile", "");
    fs::create_directory(tmp / "sdts-import-1-abcdef");  // the other kind
    const std::vector<std::string> before = tools_test::NamesIn(tmp.path());

    EXPECT_EQ(RemoveLeftovers(tmp.path(), ".sdts-import-"), 1u);
    std::vector<std::string> expected;
    for (const std::string& name : before) {
        if (name != gone.filename().string()) expected.push_back(name);
    }
    EXPECT_EQ(tools_test::NamesIn(tmp.path()), expected);
    EXPECT_EQ(RemoveLeftovers(tmp.path(), ".sdts-import-"), 0u);
}
