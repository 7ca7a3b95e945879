// Unpacking archives: ordinary ones land whole in a private directory that goes away with
// the object; hostile ones are refused and leave nothing anywhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/common/TempDir.h"
#include "tests/tools/TestArchives.h"
#include "tools/ArchiveInput.h"
#include "tools/ToolError.h"

namespace fs = std::filesystem;
using tools_test::ArchiveEntry;
using Kind = tools_test::ArchiveEntry::Kind;

namespace {

// Points the system's temporary directory at a directory of the test while alive, so that
// what the unpacking leaves there can be seen.
class TmpDirOverride {
public:
    explicit TmpDirOverride(const fs::path& dir) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        setenv("TMPDIR", dir.c_str(), 1);
    }
    ~TmpDirOverride() {
        if (old_) {
            setenv("TMPDIR", old_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

private:
    std::optional<std::string> old_;
};

bool isEmptyDirectory(const fs::path& dir) {
    return fs::is_empty(dir);
}

}  // namespace

TEST(ArchiveNames, AcceptedSuffixesInAnyCase) {
    struct Case {
        const char* name;
        bool archive;
    } cases[] = {{"8821.tar.gz", true}, {"8821.TGZ", true},    {"a/b/x.tar", true},
                 {"x.Tar.Gz", true},    {"x.tar.bz2", false},  {"x.gz", false},
                 {"x.DDF", false},      {"tar.gz.DDF", false}, {"tgz", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsArchiveName(c.name), c.archive) << c.name;
}

TEST(ArchiveNames, EntryNamesThatStayInside) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {{"8821/8821CEL0.DDF", true},
                 {"./8821/x.DDF", true},
                 {"./", true},
                 {"a/b..c/d", true},
                 {"..x", true},
                 {"", false},
                 {"/etc/passwd", false},
                 {"../x", false},
                 {"a/../../x", false},
                 {"a/..", false},
                 {"a//../b", false},
                 {"//x", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << c.name;
}

TEST(ArchiveNames, LinkTargetsThatStayInside) {
    struct Case {
        const char* entry;
        const char* target;
        bool safe;
    } cases[] = {{"a/link", "b", true},
                 {"a/link", "../b", true},
                 {"a/b/link", "../../c", true},
                 {"link", "../x", false},
                 {"a/link", "../../x", false},
                 {"a/link", "/etc/passwd", false},
                 {"a/link", "b/../../../x", false},
                 {"a/link", "", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsSafeLinkTarget(c.entry, c.target), c.safe) << c.entry << " -> " << c.target;
    }
}

TEST(ArchiveInput, UnpacksIntoAPrivateDirectoryRemovedAfterwards) {
    sdts_test::TempDir tmp;
    fs::create_directory(tmp / "tmp");
    TmpDirOverride redirect(tmp / "tmp");
    for (bool gzip : {true, false}) {
        const fs::path archive = tmp / (gzip ? "t.tar.gz" : "t.tar");
        tools_test::WriteArchive(archive,
                                 {{"8821", "", Kind::Directory},
                                  {"8821/8821CEL0.DDF", "cells"},
                                  {"8821/8821LDEF.DDF", "layer"},
                                  {"8821/link.DDF", "8821CEL0.DDF", Kind::Symlink},
                                  {"8821/hard.DDF", "8821/8821LDEF.DDF", Kind::Hardlink}},
                                 gzip);
        fs::path unpackedTo;
        {
            ArchiveInput input(archive);
            unpackedTo = input.directory();
            EXPECT_EQ(unpackedTo.parent_path(), tmp / "tmp");
            EXPECT_EQ(tools_test::ReadFile(unpackedTo / "8821/8821CEL0.DDF"), "cells");
            EXPECT_EQ(tools_test::ReadFile(unpackedTo / "8821/link.DDF"), "cells");
            EXPECT_EQ(tools_test::ReadFile(unpackedTo / "8821/hard.DDF"), "layer");
            EXPECT_EQ(fs::status(unpackedTo).permissions() & fs::perms::all, fs::perms::owner_all);
            EXPECT_EQ(input.describe("at " + (unpackedTo / "8821/x").string()),
                      "at " + archive.string() + ":8821/x");
        }
        EXPECT_FALSE(fs::exists(unpackedTo));
    }
}

TEST(ArchiveInput, DirectoriesWithoutRightsAreStillRemoved) {
    sdts_test::TempDir tmp;
    fs::create_directory(tmp / "tmp");
    TmpDirOverride redirect(tmp / "tmp");
    tools_test::WriteArchive(tmp / "t.tgz", {{"d", "", Kind::Directory}, {"d/x.DDF", "x"}});
    {
        ArchiveInput input(tmp / "t.tgz");
        fs::permissions(input.directory() / "d", fs::perms::none);
    }
    EXPECT_TRUE(isEmptyDirectory(tmp / "tmp"));
}

TEST(ArchiveInput, HostileArchivesAreRefusedAndLeaveNothing) {
    struct Case {
        const char* what;
        std::vector<ArchiveEntry> entries;
    } cases[] = {
        {"climbing name", {{"8821/8821CEL0.DDF", "ok"}, {"../x", "evil"}}},
        {"climbing inside a path", {{"8821/../../x", "evil"}}},
        {"absolute name", {{"/tmp/sdts-import-test-absolute-x", "evil"}}},
        {"symlink out", {{"8821/l", "../../x", Kind::Symlink}}},
        {"absolute symlink", {{"8821/l", "/etc", Kind::Symlink}}},
        {"write through a symlink", {{"8821", "/etc", Kind::Symlink}, {"8821/x", "evil"}}},
        {"write through an inner symlink", {{"d", ".", Kind::Symlink}, {"d/x", "evil"}}},
        {"hard link out", {{"8821/h", "../x", Kind::Hardlink}}},
    };
    sdts_test::TempDir tmp;
    fs::create_directory(tmp / "tmp");
    fs::create_directory(tmp / "work");
    TmpDirOverride redirect(tmp / "tmp");
    for (const Case& c : cases) {
        const fs::path archive = tmp / "work/hostile.tar.gz";
        tools_test::WriteArchive(archive, c.entries);
        try {
            ArchiveInput input(archive);
            ADD_FAILURE() << c.what << ": not refused";
        } catch (const ToolError& e) {
            EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos)
                << c.what << ": " << e.what();
        }
        EXPECT_TRUE(isEmptyDirectory(tmp / "tmp")) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(tmp / "work"), fs::directory_iterator()), 1)
            << c.what;
        EXPECT_FALSE(fs::exists(tmp / "x")) << c.what;
        EXPECT_FALSE(fs::exists("/tmp/sdts-import-test-absolute-x")) << c.what;
    }
}

TEST(ArchiveInput, UnreadableArchiveIsAnError) {
    sdts_test::TempDir tmp;
    fs::create_directory(tmp / "tmp");
    TmpDirOverride redirect(tmp / "tmp");
    { std::ofstream(tmp / "junk.tar.gz") << "this is not an archive"; }
    EXPECT_THROW(ArchiveInput(tmp / "junk.tar.gz"), ToolError);
    EXPECT_THROW(ArchiveInput(tmp / "missing.tgz"), ToolError);
    EXPECT_TRUE(isEmptyDirectory(tmp / "tmp"));
}
