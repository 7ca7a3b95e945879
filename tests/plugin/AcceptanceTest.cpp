// CanImportFile and CheckImportFileSize: which files are accepted, and the size check.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>

#include "base/ZlFileNotFoundException.h"
#include "base/ZlIncorrectFileFormatException.h"
#include "base/ZlOpenFileException.h"
#include "base/ZlReprojectionImpossibleException.h"
#include "host/CoorSys.h"
#include "host/MapSystem.h"
#include "iso8211/sio_Exception.h"
#include "plugin/ImportRules.h"
#include "tests/common/HostProbes.h"
#include "tests/common/RealData.h"
#include "tests/plugin/PluginTestSupport.h"

using namespace plugin_test;

namespace {

// Asks the importer about prepared files and compares its answers, folding false, true and four
// kinds of exception into one value so that a single table can hold them all. Each table case
// builds its files in a directory of its own and returns a name, and the fixture's ask() turns the
// importer's reaction to it into an Outcome. The reprojection and size tests call the importer
// directly, because they also look at exception texts and at the length handed back. The last two
// tests check the bare arithmetic and flag rules without files.
enum class Outcome { True, False, NotFound, CannotOpen, BadFormat, ModuleMissing };

struct AcceptCase {
    const char* what;
    // Makes the file (or not) under dir and returns the name to ask about.
    std::function<std::string(ImportTest&, const fs::path& dir)> make;
    Outcome expected;
};

class AcceptanceTest : public ImportTest {
protected:
    // A new importer for each question keeps state from leaking between cases. An exception of a
    // type not caught here escapes and fails the test, so an unexpected kind of refusal cannot
    // pass as one of the outcomes.
    Outcome ask(const std::string& name) {
        ZlImportSDTS import;
        try {
            return import.CanImportFile(name) ? Outcome::True : Outcome::False;
        } catch (const ZlFileNotFoundException&) {
            return Outcome::NotFound;
        } catch (const ZlOpenFileException&) {
            return Outcome::CannotOpen;
        } catch (const ZlIncorrectFileFormatException& e) {
            EXPECT_FALSE(e.hasMessage());
            return Outcome::BadFormat;
        } catch (const sio_Exception& e) {
            // Other reader errors arrive as the same class, so the type is checked before the
            // result counts as a missing module. The expected message ends after the blank, with
            // no file name.
            EXPECT_EQ(e.type, sio_Exception::cannot_open);
            EXPECT_EQ(e.message, "Couldn't open file ");
            return Outcome::ModuleMissing;
        }
    }
};

// The temporary stream is closed at the end of its statement, so the byte is written out before
// the name is returned. The directory must exist already, since a failed open goes unnoticed here.
std::string touch(const fs::path& path) {
    std::ofstream(path) << "x";
    return path.string();
}

// Takes the parameters by value because it sets the size itself, which has to agree with the 6 x 5
// cells passed along. The name asked for is looked up beside the returned path, and ModuleFileName
// gets the same parameters so that it follows their letter case.
std::string transferWith(ImportTest& t, sdts::TransferParams params, const std::string& module) {
    params.width = 6;
    params.height = 5;
    const fs::path cel0 = t.writeTransfer(params, terrain(6, 5));
    return (cel0.parent_path() / sdts::ModuleFileName(params, module)).string();
}

TEST_F(AcceptanceTest, NamesAndFilesGiveTheirOutcomes) {
    const AcceptCase cases[] = {
        {"empty name", [](ImportTest&, const fs::path&) { return std::string(); }, Outcome::False},
        {"other extension", [](ImportTest&, const fs::path& d) { return touch(d / "a.txt"); },
         Outcome::False},
        {"ddf then more", [](ImportTest&, const fs::path& d) { return touch(d / "a.ddf.bak"); },
         Outcome::False},
        {"short extension", [](ImportTest&, const fs::path& d) { return touch(d / "a.dd"); },
         Outcome::False},
        {"no extension", [](ImportTest&, const fs::path& d) { return touch(d / "TESTCEL0"); },
         Outcome::False},
        {"dot only in the directory",
         [](ImportTest&, const fs::path& d) {
             // The only dot stands in the directory part, so searching the whole path for the last
             // dot would wrongly find an extension here.
             fs::create_directories(d / "v1.ddf");
             return touch(d / "v1.ddf" / "TESTCEL0");
         },
         Outcome::False},
        {"missing .ddf file",
         [](ImportTest&, const fs::path& d) { return (d / "TESTCEL0.ddf").string(); },
         Outcome::NotFound},
        {"directory named .ddf",
         [](ImportTest&, const fs::path& d) {
             // The name exists, which rules out NotFound, but it cannot be opened as a file.
             fs::create_directories(d / "TESTCEL0.DDF");
             return (d / "TESTCEL0.DDF").string();
         },
         Outcome::CannotOpen},
        {"upper-case names",
         [](ImportTest& t, const fs::path&) { return transferWith(t, {}, "CEL0"); }, Outcome::True},
        {"lower-case names, any module",
         [](ImportTest& t, const fs::path&) {
             sdts::TransferParams params;
             params.lowerCaseNames = true;
             return transferWith(t, params, "DDOM");
         },
         Outcome::True},
        {"unreadable header (NROW real)",
         [](ImportTest& t, const fs::path&) {
             sdts::TransferParams params;
             // The value still equals the height of 5 rows; only its declared type differs, so the
             // refusal comes from the type and not from a wrong size.
             params.subfieldTypes["NROW"] = 'R';
             params.subfieldTexts["NROW"] = "5.0";
             return transferWith(t, params, "CEL0");
         },
         Outcome::BadFormat},
        {"module missing",
         [](ImportTest& t, const fs::path&) {
             sdts::TransferParams params;
             // The file asked about is present and a sibling is not, which must be told apart from
             // NotFound.
             params.omitModules.insert("XREF");
             return transferWith(t, params, "CEL0");
         },
         Outcome::ModuleMissing},
    };
    for (const AcceptCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = tmp / "cases" / c.what;
        fs::create_directories(dir);
        EXPECT_EQ(ask(c.make(*this, dir)), c.expected);
        // Clears the input tree so that a module one case leaves out cannot be supplied by the
        // transfer of an earlier one. Removing a tree that does not exist is no error.
        fs::remove_all(tmp / "in");
    }
}

TEST_F(AcceptanceTest, RealTransferIsAcceptedThroughAnyModule) {
    REQUIRE_REAL_TRANSFER();
    for (const char* module : {"CEL0", "LDEF", "DDOM", "CATD"}) {
        SCOPED_TRACE(module);
        EXPECT_EQ(ask(sdts_test::realModule(module).string()), Outcome::True);
    }
}

TEST_F(AcceptanceTest, ReprojectionIsCheckedOnlyWhenAsked) {
    const std::string source = writeTransfer(6, 5);
    CoorSys unusable;  // an empty system: no transformation can reach it
    // One importer serves all three questions; only its target and the reproject flag change
    // between them.
    ZlImportSDTS import;
    import.coorSys = &unusable;
    EXPECT_TRUE(import.CanImportFile(source)) << "reproject is false";

    import.reproject = true;
    try {
        import.CanImportFile(source);
        FAIL() << "an unreachable target was accepted";
    } catch (const ZlReprojectionImpossibleException& e) {
        EXPECT_STREQ(e.what(), "Importing error");
        // Rethrowing a null exception pointer is undefined, so the inner one must be proved
        // present first. An inner exception of another type would escape and fail the test.
        ASSERT_TRUE(e.inner());
        try {
            std::rethrow_exception(e.inner());
        } catch (const ZlReprojectionImpossibleException& inner) {
            EXPECT_STREQ(inner.what(), "Importing error");
        }
    }

    // The importer gets a bare pointer, so the map system is held in a named variable while the
    // question is answered.
    MapSystem wgs84 = MakeMapSystem("EPSG:4326");
    import.coorSys = wgs84.coorSys.get();
    EXPECT_TRUE(import.CanImportFile(source));
}

TEST_F(AcceptanceTest, SizeCheckRefusesUnusableNamesWithoutTouchingLength) {
    const std::string source = writeTransfer(6, 5);
    ZlImportSDTS import;
    // A recognisable start value, so that a refusal that writes to length shows up.
    uint64_t length = 77;
    EXPECT_FALSE(import.CheckImportFileSize("", dest(), length));
    EXPECT_FALSE(import.CheckImportFileSize(source, "", length));
    EXPECT_FALSE(import.CheckImportFileSize(source, source, length));
    EXPECT_EQ(length, 77u);

    const std::string text = touch(tmp / "a.txt");
    // Unlike CanImportFile, which answers false for a .txt file, the size check throws.
    try {
        import.CheckImportFileSize(text, dest(), length);
        FAIL() << "a .txt file was accepted";
    } catch (const ZlIncorrectFileFormatException& e) {
        EXPECT_STREQ(e.what(), "Cann't import file");
    }
}

// The 5/3 is rounded down: 32776 * 5 / 3 gives 54626, and 1024 more makes 55650.
TEST_F(AcceptanceTest, SizeCheckComparesTheRequiredLengthWithTheFreeSpace) {
    const std::string source = writeTransfer(60, 50);
    // The forecast of 60 x 50 cells: one tile of 64 x 64 Float32 cells (16384 bytes), its
    // offset and byte count (8) and the allowance of 16 KiB, 32776 bytes; 5/3 of it, + 1024.
    const uint64_t required = 55650;
    ZlImportSDTS import;
    uint64_t length = 0;
    EXPECT_TRUE(import.CheckImportFileSize(source, dest(), length)) << "the real volume";
    EXPECT_EQ(length, required);

    sdts_test::TestFileSystem fileSystem;
    fileSystem.freeBytes = required;
    EXPECT_TRUE(import.CheckImportFileSize(source, dest(), length)) << "exactly enough";
    // One byte less than required turns the answer, so the limit itself is still accepted.
    fileSystem.freeBytes = required - 1;
    EXPECT_FALSE(import.CheckImportFileSize(source, dest(), length));
    EXPECT_EQ(length, required);
    fileSystem.freeSpaceFails = true;
    // Reset so that the last check proves the length is reported even when the free space cannot
    // be found out.
    length = 0;
    EXPECT_FALSE(import.CheckImportFileSize(source, dest(), length));
    EXPECT_EQ(length, required);
}

TEST(ImportRules, RequiredLengthIsFiveThirdsOfTheForecastPlus1024) {
    EXPECT_EQ(ImportRules::RequiredLength(3000000), 5001024u);
    // 1000 * 5 / 3 is 1666 after rounding down, plus 1024.
    EXPECT_EQ(ImportRules::RequiredLength(1000), 2690u);
    EXPECT_EQ(ImportRules::RequiredLength(0), 1024u);
    EXPECT_EQ(ImportRules::RequiredLength(std::numeric_limits<uint64_t>::max()),
              std::numeric_limits<uint64_t>::max())
        << "saturates instead of overflowing";
}

// Exactly one of the bits 2 and 4 forbids the import; both together (6, 7) or neither (0, 1, 8)
// allow it, and bit 1 changes nothing.
TEST(ImportRules, CompatibilityAnswersThatForbidTheImport) {
    const struct {
        uint32_t flags;
        bool impossible;
    } cases[] = {{0, false}, {1, false}, {2, true},  {4, true}, {6, false},
                 {3, true},  {5, true},  {7, false}, {8, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(ImportRules::ReprojectionImpossible(c.flags), c.impossible) << c.flags;
    }
}

}  // namespace
