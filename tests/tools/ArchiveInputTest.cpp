// Unpacking archives: the modules the import reads land in a private directory that goes
// away with the object, on any thread; hostile archives, and archives that would unpack
// beyond the limits, are refused and leave nothing anywhere.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "sdts/SDTSModule.h"
#include "tests/common/TempDir.h"
#include "tests/tools/ProgramFixtures.h"
#include "tests/tools/TestArchives.h"
#include "tools/base/ToolError.h"
#include "tools/input/ArchiveInput.h"
#include "tools/input/TransferNames.h"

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
                 {"x.DDF", false},      {"tar.gz.DDF", false}, {"tgz", false},
                 {"8821.ZIP", true},    {"zip", false}};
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
                 // ".." after a name could climb out through another link (b -> ".").
                 {"a/link", "b/../c", false},
                 {"a/link", "", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsSafeLinkTarget(c.entry, c.target), c.safe) << c.entry << " -> " << c.target;
    }
}

TEST(ArchiveInput, UnpacksTheModulesReadIntoAPrivateDirectoryRemovedAfterwards) {
    sdts_test::TempDir tmp;
    fs::create_directory(tmp / "tmp");
    TmpDirOverride redirect(tmp / "tmp");
    for (const auto format : {tools_test::ArchiveFormat::TarGz, tools_test::ArchiveFormat::Tar,
                              tools_test::ArchiveFormat::Zip}) {
        const fs::path archive =
            tmp / (format == tools_test::ArchiveFormat::Zip ? "t.zip" : "t.tgz");
        tools_test::WriteArchive(archive,
                                 {{"8821", "", Kind::Directory},
                                  {"8821/8821CEL0.DDF", "cells"},
                                  {"8821/8821ldef.ddf", "layer"},
                                  {"8821/8821XREF.DDF", "8821CEL0.DDF", Kind::Symlink},
                                  {"8821/8821IREF.DDF", "8821/8821ldef.ddf", Kind::Hardlink},
                                  {"8821/8821CATD.DDF", "catalogue"},
                                  {"8821/README", "words"}},
                                 format == tools_test::ArchiveFormat::TarGz, format);
        fs::path unpackedTo;
        {
            ArchiveInput input(archive);
            unpackedTo = input.directory();
            EXPECT_EQ(unpackedTo.parent_path(), fs::canonical(tmp / "tmp"));
            // Named for its owner, so that a later run can tell a leftover from a live run.
            EXPECT_EQ(unpackedTo.filename().string().rfind(
                          "sdts-import-" + std::to_string(::getpid()) + "-", 0),
                      0u);
            EXPECT_EQ(tools_test::ReadFile(unpackedTo / "8821/8821CEL0.DDF"), "cells");
            EXPECT_EQ(tools_test::ReadFile(unpackedTo / "8821/8821ldef.ddf"), "layer");
            if (format != tools_test::ArchiveFormat::Zip) {  // zip keeps no links here
                EXPECT_EQ(tools_test::ReadFile(unpackedTo / "8821/8821XREF.DDF"), "cells");
                EXPECT_EQ(tools_test::ReadFile(unpackedTo / "8821/8821IREF.DDF"), "layer");
            }
            // What the import does not read stays in the archive, named.
            EXPECT_FALSE(fs::exists(unpackedTo / "8821/8821CATD.DDF"));
            EXPECT_FALSE(fs::exists(unpackedTo / "8821/README"));
            EXPECT_EQ(input.modulesNotUnpacked(), std::vector<std::string>{"8821/8821CATD.DDF"});
            EXPECT_EQ(fs::status(unpackedTo).permissions() & fs::perms::all, fs::perms::owner_all);
            EXPECT_EQ(input.describe("at " + (unpackedTo / "8821/x").string()),
                      "at " + archive.string() + ":8821/x");
        }
        EXPECT_FALSE(fs::exists(unpackedTo));
    }
}

TEST(ArchiveInput, UnpacksOnManyThreadsAtOnceWithoutChangingTheWorkingDirectory) {
    sdts_test::TempDir tmp;
    fs::create_directory(tmp / "tmp");
    TmpDirOverride redirect(tmp / "tmp");
    const fs::path before = fs::current_path();
    constexpr int kThreads = 6;
    for (int i = 0; i < kThreads; ++i) {
        tools_test::WriteArchive(tmp / ("a" + std::to_string(i) + ".tgz"),
                                 {{"d/AAAACEL0.DDF", std::string(100000, 'a' + i)}});
    }
    std::vector<std::string> read(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round) {
                ArchiveInput input(tmp / ("a" + std::to_string(i) + ".tgz"));
                read[i] = tools_test::ReadFile(input.directory() / "d/AAAACEL0.DDF");
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(read[i], std::string(100000, 'a' + i)) << i;
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_TRUE(isEmptyDirectory(tmp / "tmp"));
}

TEST(ArchiveInput, WhatIsUnpackedKeepsWithinTheLimits) {
    const UnpackLimits limits{1000000, 100, 500u << 20, "/tmp"};
    EXPECT_EQ(UnpackLimitProblem(limits, 100000000), "");  // exactly 100 times
    const std::string ratio = UnpackLimitProblem(limits, 100000001);
    EXPECT_NE(ratio.find("more than 100 times the archive's size"), std::string::npos) << ratio;
    EXPECT_NE(ratio.find(std::string("set the environment variable ") + kUnpackRatioVariable),
              std::string::npos)
        << ratio;
    const std::string space = UnpackLimitProblem({1u << 30, 100, 500u << 20, "/tmp"}, 600u << 20);
    EXPECT_NE(space.find("more than the 500 MiB free in the temporary directory /tmp"),
              std::string::npos)
        << space;
    EXPECT_NE(space.find("set TMPDIR"), std::string::npos) << space;
    // Sizes that would both read "0.3 MiB" are told apart.
    const std::string close = UnpackLimitProblem({1u << 30, 100, 300000, "/tmp"}, 320000);
    EXPECT_NE(close.find("would take 0.31 MiB, more than the 0.29 MiB free"), std::string::npos)
        << close;
    // A small archive may always unpack a small transfer.
    EXPECT_EQ(UnpackLimitProblem({1000, 100, 500u << 20, "/tmp"}, kUnpackFloorBytes), "");

    sdts_test::TempDir tmp;
    fs::create_directory(tmp / "tmp");
    TmpDirOverride redirect(tmp / "tmp");
    // 64 MiB of zeros pack into some 64 KiB: far beyond the ratio. As the cell module the
    // archive is refused before it is written; as a module the import does not read, it is
    // refused as it is decompressed: every byte decompressed counts, whatever becomes of it,
    // and whatever the archive's name says of its compression.
    constexpr la_int64_t kZeros = 64 << 20;
    const std::vector<ArchiveEntry> small{{"q/QQQQLDEF.DDF", "layer"}};
    tools_test::WriteArchiveWithZeros(tmp / "unread.tgz", small, "q/QQQQSTAT.DDF", kZeros);
    tools_test::WriteArchiveWithZeros(tmp / "read.tgz", small, "q/QQQQCEL0.DDF", kZeros);
    fs::copy_file(tmp / "unread.tgz", tmp / "misnamed.tar");
    struct Bomb {
        const char* archive;
        const char* says;
    } bombs[] = {{"read.tgz", "refused: unpacking \"q/QQQQCEL0.DDF\" would take 64 MiB"},
                 {"unread.tgz", "refused: decompressing \"q/QQQQSTAT.DDF\" would take"},
                 {"misnamed.tar", "refused: decompressing \"q/QQQQSTAT.DDF\" would take"}};
    for (const Bomb& bomb : bombs) {
        try {
            ArchiveInput input(tmp / bomb.archive);
            ADD_FAILURE() << bomb.archive << ": a bomb unpacked";
        } catch (const ToolError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(bomb.says), std::string::npos) << text;
            EXPECT_NE(text.find(kUnpackRatioVariable), std::string::npos) << text;
        }
        EXPECT_TRUE(isEmptyDirectory(tmp / "tmp")) << bomb.archive;
    }
    // Raised, the limit lets them through; what the import does not read is not written.
    setenv(kUnpackRatioVariable, "100000", 1);
    EXPECT_NO_THROW(ArchiveInput(tmp / "read.tgz"));
    {
        ArchiveInput input(tmp / "unread.tgz");
        EXPECT_EQ(tools_test::ReadFile(input.directory() / "q/QQQQLDEF.DDF"), "layer");
        EXPECT_FALSE(fs::exists(input.directory() / "q/QQQQSTAT.DDF"));
    }
    setenv(kUnpackRatioVariable, "many", 1);
    EXPECT_THROW(ArchiveInput(tmp / "read.tgz"), ToolError);
    unsetenv(kUnpackRatioVariable);
    EXPECT_TRUE(isEmptyDirectory(tmp / "tmp"));
}

TEST(ArchiveInput, DirectoriesWithoutRightsAreStillRemoved) {
    sdts_test::TempDir tmp;
    fs::create_directory(tmp / "tmp");
    TmpDirOverride redirect(tmp / "tmp");
    tools_test::WriteArchive(tmp / "t.tgz", {{"d", "", Kind::Directory}, {"d/XXXXCEL0.DDF", "x"}});
    {
        ArchiveInput input(tmp / "t.tgz");
        fs::permissions(input.directory() / "d", fs::perms::none);
    }
    EXPECT_TRUE(isEmptyDirectory(tmp / "tmp"));
}

TEST(ArchiveInput, HostileArchivesAreRefusedAndLeaveNothing) {
    // A path past the system's limit once joined onto the temporary directory.
    std::string deep;
    for (int i = 0; i < 21; ++i)
        deep += std::string(200, 'd') + "/";
    struct Case {
        const char* what;
        std::vector<ArchiveEntry> entries;
        const char* says = "";
    } cases[] = {
        {"climbing name", {{"8821/8821CEL0.DDF", "ok"}, {"../x", "evil"}}},
        {"climbing inside a path", {{"8821/../../x", "evil"}}},
        {"absolute name", {{"/tmp/sdts-import-test-absolute-x", "evil"}}},
        {"symlink out", {{"8821/l", "../../x", Kind::Symlink}}},
        {"absolute symlink", {{"8821/l", "/etc", Kind::Symlink}}},
        {"write through a symlink",
         {{"8821", "/etc", Kind::Symlink}, {"8821/8821CEL0.DDF", "evil"}}},
        {"write through an inner symlink", {{"d", ".", Kind::Symlink}, {"d/8821CEL0.DDF", "evil"}}},
        {"write through a module's own link",
         {{"8821CEL0.DDF", "sub", Kind::Symlink}, {"8821CEL0.DDF/8821LDEF.DDF", "evil"}}},
        {"link out through another link",
         {{"8821/s", ".", Kind::Symlink}, {"8821/8821CEL0.DDF", "s/../../x", Kind::Symlink}}},
        {"hard link out", {{"8821/h", "../x", Kind::Hardlink}}},
        // Modules the import would wait on or never find.
        {"FIFO as a module",
         {{"8821/8821LDEF.DDF", "layer"}, {"8821/8821CEL0.DDF", "", Kind::Fifo}},
         "the entry \"8821/8821CEL0.DDF\" is a FIFO (named pipe), not a regular file"},
        {"link in a loop",
         {{"8821/8821CEL0.DDF", "8821CEL0.DDF", Kind::Symlink}},
         "the entry \"8821/8821CEL0.DDF\" is a symbolic link in a loop"},
        {"link to a directory",
         {{"8821/d/8821LDEF.DDF", "layer"}, {"8821/8821CEL0.DDF", "d", Kind::Symlink}},
         "the entry \"8821/8821CEL0.DDF\" is a link to a directory"},
        {"link to an entry passed over",
         {{"8821/cells.bin", "cells"}, {"8821/8821CEL0.DDF", "cells.bin", Kind::Symlink}},
         "is a link to an entry the archive does not hold among the modules it unpacks"},
        {"path past the system's limit",
         {{deep + "8821CEL0.DDF", "cells"}},
         "bytes, longer than the system allows (4095)"},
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
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.what << ": " << e.what();
        }
        EXPECT_TRUE(isEmptyDirectory(tmp / "tmp")) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(tmp / "work"), fs::directory_iterator()), 1)
            << c.what;
        EXPECT_FALSE(fs::exists(tmp / "x")) << c.what;
        EXPECT_FALSE(fs::exists("/tmp/sdts-import-test-absolute-x")) << c.what;
    }
}

// The links an archive can make, in every shape: wherever each module finally stands, links
// followed, it lies beneath the unpacked tree, or the archive is refused. (Only entries named as
// modules the import reads are made, links among them.) A file of the same name waits outside,
// beside the tree and above the test, for a link that would escape to it; the module is read as
// the import reads it (the transfer reader's confined open).
TEST(ArchiveInput, EveryLinkShapeStaysInsideOrIsRefused) {
    std::string twelve;  // twelve directories down, and a link twelve levels up from there
    std::string up12;
    for (int i = 0; i < 12; ++i) {
        twelve += "d" + std::to_string(i) + "/";
        up12 += "../";
    }
    struct Case {
        const char* what;
        std::vector<ArchiveEntry> entries;
        const char* refusal;  // nullptr: accepted, and `read` reads "inside"
        std::string read = "8821XREF.DDF";
    } cases[] = {
        {"hard link to a symbolic link (a link safe where it stands, carried up a level)",
         {{"8821DDOM.DDF", "inside"},
          {"a/8821XREF.DDF", "../8821DDOM.DDF", Kind::Symlink},
          {"8821XREF.DDF", "a/8821XREF.DDF", Kind::Hardlink}},
         nullptr},
        {"hard link to a symbolic link twelve levels down",
         {{"8821DDOM.DDF", "inside"},
          {twelve + "8821XREF.DDF", up12 + "8821DDOM.DDF", Kind::Symlink},
          {"8821XREF.DDF", twelve + "8821XREF.DDF", Kind::Hardlink}},
         nullptr},
        {"hard link deeper down to a symbolic link",
         {{"a/8821DDOM.DDF", "inside"},
          {"a/8821LDEF.DDF", "8821DDOM.DDF", Kind::Symlink},
          {"a/b/c/8821XREF.DDF", "a/8821LDEF.DDF", Kind::Hardlink}},
         nullptr,
         "a/b/c/8821XREF.DDF"},
        {"hard link to a hard link to a symbolic link",
         {{"8821DDOM.DDF", "inside"},
          {"a/8821LDEF.DDF", "../8821DDOM.DDF", Kind::Symlink},
          {"b/8821IREF.DDF", "a/8821LDEF.DDF", Kind::Hardlink},
          {"8821XREF.DDF", "b/8821IREF.DDF", Kind::Hardlink}},
         nullptr},
        {"chain of symbolic links",
         {{"8821DDOM.DDF", "inside"},
          {"8821XREF.DDF", "8821LDEF.DDF", Kind::Symlink},
          {"8821LDEF.DDF", "a/8821SPDM.DDF", Kind::Symlink},
          {"a/8821SPDM.DDF", "../8821DDOM.DDF", Kind::Symlink}},
         nullptr},
        {"chain of links ending outside",
         {{"8821XREF.DDF", "a/8821LDEF.DDF", Kind::Symlink},
          {"a/8821LDEF.DDF", "../../8821DDOM.DDF", Kind::Symlink}},
         "is a symbolic link to \"../../8821DDOM.DDF\", outside the archive"},
        {"link through a link to a directory",
         {{"a/8821DDOM.DDF", "inside"},
          {"8821IDEN.DDF", "a", Kind::Symlink},
          {"8821XREF.DDF", "8821IDEN.DDF/8821DDOM.DDF", Kind::Symlink}},
         "is a link to a directory"},
        {"\"..\" after a link",
         {{"8821DDOM.DDF", "inside"},
          {"a/8821IDEN.DDF", "..", Kind::Symlink},
          {"a/8821XREF.DDF", "8821IDEN.DDF/../8821DDOM.DDF", Kind::Symlink}},
         "outside the archive"},
        {"hard link to a link to a directory",
         {{"a/8821DDOM.DDF", "inside"},
          {"b/8821LDEF.DDF", "../a", Kind::Symlink},
          {"8821XREF.DDF", "b/8821LDEF.DDF", Kind::Hardlink}},
         "is a link to a directory"},
        {"hard link that closes a loop",
         {{"8821XREF.DDF", "8821LDEF.DDF", Kind::Symlink},
          {"8821LDEF.DDF", "8821XREF.DDF", Kind::Hardlink}},
         "is a symbolic link in a loop"},
    };
    sdts_test::TempDir tmp;
    fs::create_directory(tmp / "tmp");
    fs::create_directory(tmp / "work");
    TmpDirOverride redirect(tmp / "tmp");
    // What an escaping link would reach: beside the unpacked tree, and above the test.
    { std::ofstream(tmp / "tmp/8821DDOM.DDF") << "outside"; }
    { std::ofstream(tmp / "8821DDOM.DDF") << "outside"; }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path archive = tmp / "work/links.tar";
        tools_test::WriteArchive(archive, c.entries, false);
        try {
            ArchiveInput input(archive);
            EXPECT_EQ(c.refusal, nullptr) << "not refused";
            sdts::ModuleFile file;
            if (!c.refusal && sdts::OpenModule((input.directory() / c.read).wstring(), file)) {
                const std::string read(std::istreambuf_iterator<char>(file.stream()), {});
                EXPECT_EQ(read, "inside");
            } else if (!c.refusal) {
                ADD_FAILURE() << c.read << " cannot be opened";
            }
        } catch (const ToolError& e) {
            if (c.refusal) {
                EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
            } else {
                ADD_FAILURE() << e.what();
            }
        }
        EXPECT_EQ(tools_test::NamesIn(tmp / "tmp"), std::vector<std::string>{"8821DDOM.DDF"});
    }
}

// The reader's own open holds the same line: a link that leads out of the tree, however it got
// there, is not followed out of it.
TEST(ArchiveInput, TheReaderOpensModulesOnlyBeneathTheTree) {
    sdts_test::TempDir tmp;
    fs::create_directory(tmp / "tmp");
    TmpDirOverride redirect(tmp / "tmp");
    { std::ofstream(tmp / "secret") << "outside"; }
    tools_test::WriteArchive(tmp / "t.tar", {{"8821/8821CEL0.DDF", "cells"}}, false);
    ArchiveInput input(tmp / "t.tar");
    fs::create_symlink(tmp / "secret", input.directory() / "8821/8821LDEF.DDF");
    fs::create_symlink("../../../secret", input.directory() / "8821/8821DDOM.DDF");
    for (const char* name : {"8821LDEF.DDF", "8821DDOM.DDF"}) {
        sdts::ModuleFile file;
        EXPECT_FALSE(sdts::OpenModule((input.directory() / "8821" / name).wstring(), file)) << name;
        EXPECT_EQ(errno, EXDEV) << name;
    }
    // Outside the tree the same links are followed, as the user made them.
    fs::create_symlink(tmp / "secret", tmp / "8821LDEF.DDF");
    sdts::ModuleFile file;
    EXPECT_TRUE(sdts::OpenModule((tmp / "8821LDEF.DDF").wstring(), file));
}

TEST(ArchiveInput, UnreadableArchiveIsAnError) {
    sdts_test::TempDir tmp;
    fs::create_directory(tmp / "tmp");
    TmpDirOverride redirect(tmp / "tmp");
    { std::ofstream(tmp / "junk.tar.gz") << "this is not an archive"; }
    EXPECT_THROW(ArchiveInput(tmp / "junk.tar.gz"), ToolError);
    EXPECT_THROW(ArchiveInput(tmp / "missing.tgz"), ToolError);
    EXPECT_TRUE(isEmptyDirectory(tmp / "tmp"));

    // Refused before a byte is read (a read would wait for a writer), and cut short exactly
    // at an entry's end, which libarchive alone takes for the archive's end.
    ASSERT_EQ(::mkfifo((tmp / "fifo.tar").c_str(), 0600), 0);
    const std::vector<ArchiveEntry> entries = {{"8821/8821LDEF.DDF", "layer"},
                                               {"8821/8821CEL0.DDF", std::string(700, 'c')}};
    tools_test::WriteArchive(tmp / "whole.tar", entries, false);
    const std::string whole = tools_test::ReadFile(tmp / "whole.tar");
    // Cut where the second entry's header block begins (its name opens the block).
    size_t cut = 0;
    for (size_t at = 512; at + 512 <= whole.size() && cut == 0; at += 512) {
        if (whole.compare(at, 17, "8821/8821CEL0.DDF") == 0) cut = at;
    }
    ASSERT_GT(cut, 0u);
    { std::ofstream(tmp / "cut.tar", std::ios::binary) << whole.substr(0, cut); }
    // A zip that lost its end: its entries read whole, its central directory gone.
    tools_test::WriteArchive(tmp / "whole.zip", entries, false, tools_test::ArchiveFormat::Zip);
    const std::string zip = tools_test::ReadFile(tmp / "whole.zip");
    { std::ofstream(tmp / "cut.zip", std::ios::binary) << zip.substr(0, zip.size() - 40); }
    struct Case {
        const char* archive;
        const char* says;
    } cases[] = {{"fifo.tar", ": is a FIFO (named pipe), not a regular file; name an archive file"},
                 {"cut.tar",
                  ": cannot read the archive: it ends without its end-of-archive blocks, after "
                  "the entry \"8821/8821LDEF.DDF\": it was cut short (truncated)"},
                 {"cut.zip",
                  ": cannot read the archive: it ends without its central directory, after the "
                  "entry \"8821/8821CEL0.DDF\": it was cut short (truncated)"}};
    for (const Case& c : cases) {
        try {
            ArchiveInput input(tmp / c.archive);
            ADD_FAILURE() << c.archive << " unpacked";
        } catch (const ToolError& e) {
            EXPECT_EQ(std::string(e.what()), (tmp / c.archive).string() + c.says);
        }
    }
    EXPECT_NO_THROW(ArchiveInput(tmp / "whole.tar"));
    EXPECT_NO_THROW(ArchiveInput(tmp / "whole.zip"));
    EXPECT_TRUE(isEmptyDirectory(tmp / "tmp"));
}
