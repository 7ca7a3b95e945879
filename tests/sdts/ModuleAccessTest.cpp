// The module lookups and the opening of module files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SdtsTestSupport.h"
#include "iso8211/sc_Subfield.h"
#include "sdts/SDTSModule.h"
#include "sdts/my_sc_Field.h"
#include "sdts/writer/TransferWriter.h"

using sdts_test::Transfer;
using sdts_test::wide;

namespace {

// Tests how fields and subfields are looked up in module files, and how a requested path is
// matched to a file on disk. The modules come from a generated Transfer or, where the layout
// matters, from a ModuleWriter that is closed before the file is read. The helper below reads the
// row count, which the opening tests use to tell which file was opened. It lets exceptions of the
// lookup pass, so it can stand inside EXPECT_SIO_EXCEPTION.
int32_t nrowOf(const std::wstring& file) {
    int32_t v = 0;
    EXPECT_TRUE(getSubfieldByNames(file, "Layer Definition", "NROW").getI(v));
    return v;
}

}  // namespace

TEST(ModuleLookups, NamesAreComparedExactly) {
    Transfer t;
    sdts_test::writeSmallGrid(t);
    const std::wstring iref = t.module("IREF");
    double cell = 0;
    EXPECT_TRUE(getSubfieldByNames(iref, "Internal Spacial Reference", "XHRS").getR(cell));
    EXPECT_EQ(cell, 30.0);
    // Near misses of the stored name: another spelling, another case and a trailing blank.
    // "Spacial" is how the field is named in the module, so correcting it would break the lookup.
    for (const char* name : {"Internal Spatial Reference", "INTERNAL SPACIAL REFERENCE",
                             "Internal Spacial Reference "}) {
        EXPECT_SIO_EXCEPTION(getSubfieldByNames(iref, name, "XHRS"), sio_Exception::not_found,
                             std::string("Field ") + name + " is not found in the file ");
    }
    // Subfields are matched by mnemonic, exactly too.
    EXPECT_SIO_EXCEPTION(getSubfieldByNames(iref, "Internal Spacial Reference", "xhrs"),
                         sio_Exception::not_found,
                         "Field Internal Spacial Reference does not contain a subfield xhrs");
}

TEST(ModuleLookups, OnlyTheFirstFieldOfTheNameIsSearched) {
    // Two tags of the same field name, the first record holding the one without NCOL.
    sdts_test::TempDir dir;
    const auto file = dir / "TESTLDEF.DDF";
    {
        // The records hold NROW 7, NCOL 9 and NROW 8 in that order, under two tags that share one
        // field name.
        sdts::ModuleWriter w(file, "TESTLDEF.DDF",
                             {{"AAAA", "Layer Definition", "NROW", "(I)"},
                              {"BBBB", "Layer Definition", "NCOL", "(I)"}});
        w.writeRecord({{"AAAA", "7"}});
        w.writeRecord({{"BBBB", "9"}});
        w.writeRecord({{"AAAA", "8"}});
        w.close();
    }
    // NCOL is in the second record, but the search ends at the first field of that name, which has
    // NROW alone. The message therefore blames the subfield, not the field.
    EXPECT_SIO_EXCEPTION(getSubfieldByNames(wide(file), "Layer Definition", "NCOL"),
                         sio_Exception::not_found,
                         "Field Layer Definition does not contain a subfield NCOL");
    EXPECT_EQ(nrowOf(wide(file)), 7);

    std::vector<sc_Subfield> found;
    // The vector form goes on through all records and collects 7 and 8, passing over the field
    // without NROW.
    EXPECT_EQ(getSubfieldVectorByNames(wide(file), "Layer Definition", "NROW", found), 2);
    int32_t second = 0;
    // Stops the test here if the size is wrong, since found[1] is read next.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_TRUE(found[1].getI(second));
    EXPECT_EQ(second, 8);
    // The vector still holds the two NROW entries, so one NCOL makes 3. The same name made the
    // single lookup throw.
    EXPECT_EQ(getSubfieldVectorByNames(wide(file), "Layer Definition", "NCOL", found), 3);
}

TEST(ModuleLookups, VectorsAppendAndCountWhatTheyHeld) {
    Transfer t;
    sdts_test::writeSmallGrid(t);
    // Two default entries stand for the results of earlier calls.
    std::vector<sc_Subfield> subfields(2);
    // Nothing new matches, but the vector is not empty: no throw, the old size.
    EXPECT_EQ(getSubfieldVectorByNames(t.module("SPDM"), "Domain Spatial Address", "Z", subfields),
              2);
    EXPECT_EQ(getSubfieldVectorByNames(t.module("SPDM"), "Domain Spatial Address", "X", subfields),
              6);  // the four corners appended

    std::vector<sc_Field> fields(1);
    EXPECT_EQ(getFieldVectorByMnemonic(t.module("DDOM"), "NONE", fields), 1);
    // One entry held before plus four DDOM records. The new ones go behind it, so fields[1] is the
    // first of them.
    EXPECT_EQ(getFieldVectorByMnemonic(t.module("DDOM"), "DDOM", fields), 5);
    EXPECT_EQ(fields[1].getName(), "Data Dictionary/Domain");

    // Empty vectors that stay empty throw; the vector form also when only the subfield is
    // missing.
    std::vector<sc_Subfield> none;
    // The field does exist, as the lookup of X above shows, but this form reports the field as not
    // found even when just the subfield is missing.
    EXPECT_SIO_EXCEPTION(
        getSubfieldVectorByNames(t.module("SPDM"), "Domain Spatial Address", "Z", none),
        sio_Exception::not_found, "Field Domain Spatial Address is not found in the file ");
    std::vector<sc_Field> noFields;
    EXPECT_SIO_EXCEPTION(getFieldVectorByMnemonic(t.module("DDOM"), "DDSH", noFields),
                         sio_Exception::not_found, "No subfields DDSH are found in the file ");
}

TEST(ModuleLookups, EmptyAndMissingModules) {
    Transfer t;
    // An empty module can be opened but has no records, which gives not_found; an omitted one has
    // no file, which gives cannot_open.
    t.params.emptyModules = {"DDOM"};
    t.params.omitModules = {"XREF"};
    sdts_test::writeSmallGrid(t);
    const std::wstring ddom = t.module("DDOM");
    std::vector<sc_Subfield> subfields;
    std::vector<sc_Field> fields;
    EXPECT_SIO_EXCEPTION(getSubfieldByNames(ddom, "Data Dictionary/Domain", "RAVA"),
                         sio_Exception::not_found,
                         "Field Data Dictionary/Domain is not found in the file ");
    EXPECT_SIO_EXCEPTION(
        getSubfieldVectorByNames(ddom, "Data Dictionary/Domain", "RAVA", subfields),
        sio_Exception::not_found, "Field Data Dictionary/Domain is not found in the file ");
    EXPECT_SIO_EXCEPTION(getFieldVectorByMnemonic(ddom, "DDOM", fields), sio_Exception::not_found,
                         "No subfields DDOM are found in the file ");

    // Builds the path without touching the disk, so it works for the omitted module too.
    const std::wstring xref = t.module("XREF");
    EXPECT_SIO_EXCEPTION(getSubfieldByNames(xref, "External Spatial Reference", "ZONE"),
                         sio_Exception::cannot_open, "Couldn't open file ");
    EXPECT_SIO_EXCEPTION(
        getSubfieldVectorByNames(xref, "External Spatial Reference", "ZONE", subfields),
        sio_Exception::cannot_open, "Couldn't open file ");
    EXPECT_SIO_EXCEPTION(getFieldVectorByMnemonic(xref, "XREF", fields), sio_Exception::cannot_open,
                         "Couldn't open file ");
}

TEST(ModuleLookups, FindSubfieldInAHeldField) {
    Transfer t;
    sdts_test::writeSmallGrid(t);
    std::vector<sc_Field> fields;
    getFieldVectorByMnemonic(t.module("DDOM"), "DDOM", fields);
    my_sc_Field holder;
    EXPECT_TRUE(holder.empty());
    // The search looks in this member, so assigning another field is enough to redirect it:
    // fields[2] gives "MIN" and, further down, fields[0] gives "VALUE".
    holder.field = fields[2];
    std::string rava;
    EXPECT_TRUE(holder.findSFByMnemonic("RAVA").getA(rava));
    EXPECT_EQ(rava, "MIN");
    EXPECT_TRUE(holder.empty());  // the inherited part stays empty
    holder.field = fields[0];
    EXPECT_TRUE(holder.findSFByMnemonic("RAVA").getA(rava));
    EXPECT_EQ(rava, "VALUE");
    EXPECT_SIO_EXCEPTION(holder.findSFByMnemonic("NOPE"), sio_Exception::not_found,
                         "Subfield NOPE not found");
}

TEST(ModuleOpening, FileNamesMatchIgnoringCase) {
    Transfer t;
    t.params.lowerCaseNames = true;
    sdts_test::writeSmallGrid(t);
    // Confirms that the stored name is lower case; on a case-sensitive file system the lookups
    // below then cannot succeed by an exact match.
    ASSERT_TRUE(std::filesystem::exists(t.dir / "testldef.ddf"));
    // 3 is the default height of writeSmallGrid.
    EXPECT_EQ(nrowOf(wide(t.dir / "TESTLDEF.DDF")), 3);
    EXPECT_EQ(nrowOf(wide(t.dir / "TestLdef.Ddf")), 3);
    // A name that differs in more than case is not found.
    EXPECT_SIO_EXCEPTION(nrowOf(wide(t.dir / "TESTLDEF.DDF2")), sio_Exception::cannot_open,
                         "Couldn't open file ");
}

TEST(ModuleOpening, ExactNameFirstThenNameOrder) {
    sdts_test::TempDir dir;
    // The row count marks each file, so the value read back tells which of them was chosen.
    const auto writeLdef = [&](const std::string& name, int rows) {
        sdts::ModuleWriter w(dir / name, name, {{"LDEF", "Layer Definition", "NROW", "(I)"}});
        w.writeRecord({{"LDEF", std::to_string(rows)}});
        w.close();
    };
    // The three names must be separate files, which takes a case-sensitive file system. They are
    // written out of sort order, so the order of creation does not give the expected answer.
    writeLdef("tESTLDEF.DDF", 1);
    writeLdef("TESTLDEF.DDF", 2);
    writeLdef("testldef.ddf", 3);
    EXPECT_EQ(nrowOf(wide(dir / "testldef.ddf")), 3);
    EXPECT_EQ(nrowOf(wide(dir / "tESTLDEF.DDF")), 1);
    // No file has exactly this name, so all three are candidates. Capitals sort before small
    // letters, which puts the file with 2 rows first.
    EXPECT_EQ(nrowOf(wide(dir / "TestLdef.DDF")), 2);  // "TESTLDEF.DDF" sorts first

    // A directory of the module's name is no module.
    std::filesystem::create_directory(dir / "DIRLDEF.DDF");
    // The name matches exactly, yet a directory is reported as a file that cannot be opened.
    EXPECT_SIO_EXCEPTION(nrowOf(wide(dir / "DIRLDEF.DDF")), sio_Exception::cannot_open,
                         "Couldn't open file ");
}

TEST(ModuleOpening, NonAsciiDirectory) {
    sdts_test::TempDir dir;
    const auto sub = dir / "d\xC3\xA9m \xE6\x95\xB0";  // UTF-8 on disk
    std::filesystem::create_directory(sub);
    sdts::TransferParams params;
    params.width = 2;
    params.height = 5;
    // The cell count must be width times height, here 2 * 5 = 10.
    sdts::WriteTransfer(sub, params, std::vector<double>(10, 1.0));
    // The path is spelled in wide characters, not taken from sub, so the opening has to turn them
    // into the same name on disk. Five rows against two columns also rule out a swapped size.
    EXPECT_EQ(nrowOf(wide(dir.path()) + L"/d\u00e9m \u6570/TESTLDEF.DDF"), 5);
}
