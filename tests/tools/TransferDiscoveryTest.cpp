// Finding transfers: module files grouped by directory and prefix, searched recursively.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/common/TempDir.h"
#include "tools/base/ToolError.h"
#include "tools/input/TransferDiscovery.h"
#include "tools/input/TransferInput.h"
#include "tools/input/TransferNames.h"

namespace fs = std::filesystem;

namespace {

// Creates a one-byte file along with its parent directories, so a test can list files in any
// order. The temporary stream closes at the end of its statement, so the file is on disk when this
// returns. The content is not a real module; these tests depend on names and places alone.
void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

}  // namespace

// The four characters right before the extension are the module name and whatever precedes them is
// the prefix, dots included: "A.B.XREF.Ddf" gives "A.B." and "XREF". Three characters, as in
// "EL0.DDF", are too few. The case of the name is kept, so "ldef" stays lower case.
TEST(TransferDiscovery, SplitsModuleNames) {
    struct Case {
        const char* file;
        bool module;
        const char* prefix;
        const char* name;
    } cases[] = {{"8821CEL0.DDF", true, "8821", "CEL0"},
                 {"8821ldef.ddf", true, "8821", "ldef"},
                 {"CEL0.DDF", true, "", "CEL0"},
                 {"A.B.XREF.Ddf", true, "A.B.", "XREF"},
                 {"EL0.DDF", false, "", ""},
                 {"8821CEL0.DDF.bak", false, "", ""},
                 {"8821CEL0.DD", false, "", ""},
                 {"README", false, "", ""}};
    for (const Case& c : cases) {
        // The filler shows that an empty prefix was really written, as for "CEL0.DDF". After a
        // false result the two strings are not checked.
        std::string prefix = "unset";
        std::string module = "unset";
        EXPECT_EQ(SplitModuleName(c.file, prefix, module), c.module) << c.file;
        if (c.module) {
            EXPECT_EQ(prefix, c.prefix) << c.file;
            EXPECT_EQ(module, c.name) << c.file;
        }
    }
}

TEST(TransferDiscovery, FindsOneTransferPerPrefixRecursively) {
    sdts_test::TempDir tmp;
    for (const char* m : {"CEL0", "LDEF", "XREF"})
        touch(tmp / "a" / (std::string("1111") + m + ".DDF"));
    touch(tmp / "a/2222IDEN.DDF");      // a second transfer in the same directory, without cells
    touch(tmp / "a/b/c/1111CEL0.DDF");  // the same prefix elsewhere is another transfer
    touch(tmp / "a/README");
    touch(tmp / "a/b/pack.tar.gz");
    touch(tmp / "pack2.TGZ");

    const Discovery found = FindTransfers(tmp.path());
    // ASSERT rather than EXPECT, because the lines below index the vector and must not run on a
    // shorter one.
    ASSERT_EQ(found.transfers.size(), 3u);
    EXPECT_EQ(found.transfers[0].directory, tmp / "a");
    EXPECT_EQ(found.transfers[0].prefix, "1111");
    // Compared as an ordered list, so the modules must come out sorted, without the README or the
    // 2222 file beside them.
    EXPECT_EQ(found.transfers[0].modules,
              (std::vector<std::string>{"1111CEL0.DDF", "1111LDEF.DDF", "1111XREF.DDF"}));
    EXPECT_EQ(found.transfers[0].moduleFile(), tmp / "a/1111CEL0.DDF");
    EXPECT_TRUE(found.transfers[0].hasModule("xref"));
    EXPECT_FALSE(found.transfers[0].hasModule("SPDM"));
    EXPECT_EQ(found.transfers[1].prefix, "2222");
    // Without a CEL0 module, the transfer is represented by its IDEN file.
    EXPECT_EQ(found.transfers[1].moduleFile(), tmp / "a/2222IDEN.DDF");
    EXPECT_EQ(found.transfers[2].directory, tmp / "a/b/c");
    EXPECT_EQ(found.archives, (std::vector<fs::path>{tmp / "a/b/pack.tar.gz", tmp / "pack2.TGZ"}));

    // A module file stands for its transfer; a missing path or another file is an error.
    const Discovery one = FindTransfers(tmp / "a/1111XREF.DDF");
    ASSERT_EQ(one.transfers.size(), 1u);
    // Naming the XREF file brings in its two siblings with prefix 1111, but not 2222IDEN.DDF from
    // the same directory.
    EXPECT_EQ(one.transfers[0].modules.size(), 3u);
    EXPECT_THROW(FindTransfers(tmp / "nothing"), ToolError);
    EXPECT_THROW(FindTransfers(tmp / "a/README"), ToolError);
}

// A directory of symbolic links to transfer directories: each real directory is walked once,
// however many links reach it, and a link in a loop ends the walk there; an archive's unpacked
// tree is walked without following links.
TEST(TransferDiscovery, DirectoriesReachedThroughLinksAreWalkedOnceEach) {
    sdts_test::TempDir tmp;
    touch(tmp / "store/q1/1111CEL0.DDF");
    touch(tmp / "store/q2/2222CEL0.DDF");
    fs::create_directories(tmp / "links");
    fs::create_directory_symlink(tmp / "store/q1", tmp / "links/a");
    fs::create_directory_symlink(tmp / "store/q2", tmp / "links/b");
    fs::create_directory_symlink(tmp / "store/q2", tmp / "links/b-again");
    fs::create_directory_symlink(tmp / "links", tmp / "links/loop");
    const Discovery found = FindTransfers(tmp / "links");
    ASSERT_EQ(found.transfers.size(), 2u);
    EXPECT_EQ(found.transfers[0].directory, tmp / "links/a");
    EXPECT_EQ(found.transfers[1].directory, tmp / "links/b");
    EXPECT_TRUE(FindTransfers(tmp / "links", false).transfers.empty());
}

TEST(TransferDiscovery, InputMustHoldExactlyOneTransfer) {
    sdts_test::TempDir tmp;
    touch(tmp / "one/1111CEL0.DDF");
    touch(tmp / "two/1111CEL0.DDF");
    touch(tmp / "two/2222CEL0.DDF");
    fs::create_directory(tmp / "none");

    EXPECT_EQ(TransferInput(tmp / "one").moduleFile(), tmp / "one/1111CEL0.DDF");
    // A named file goes to the import as it is, whatever it is; one that is not there is
    // named as missing.
    touch(tmp / "one/other.txt");
    EXPECT_EQ(TransferInput(tmp / "one/other.txt").moduleFile(), tmp / "one/other.txt");
    try {
        TransferInput input(tmp / "one/gone.DDF");
        ADD_FAILURE() << "a missing file accepted";
    } catch (const ToolError& e) {
        EXPECT_EQ(std::string(e.what()),
                  (tmp / "one/gone.DDF").string() + ": no such file or directory");
    }
    // One directory holds two prefixes, the other no module at all; both must be refused with a
    // message that names the directory.
    for (const char* dir : {"two", "none"}) {
        try {
            TransferInput input(tmp / dir);
            ADD_FAILURE() << dir << " accepted";
        } catch (const ToolError& e) {
            EXPECT_NE(std::string(e.what()).find((tmp / dir).string()), std::string::npos)
                << e.what();
        }
    }
}
