// The descriptive record and its field descriptions.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "iso8211/sio_8211DDR.h"
#include "iso8211/sio_8211DDRField.h"
#include "iso8211/sio_8211DDRLeader.h"
#include "iso8211/sio_8211Field.h"
#include "tests/iso8211/ModuleBuilder.h"

namespace {

// Field terminator. In the hand-built records below it closes the directory and each field.
const std::string FT(1, '\x1E');
const std::string UT(1, '\x1F');

sio_8211Field rawField(const std::string& bytes) {
    sio_8211Field field;
    field.setData(std::vector<char>(bytes.begin(), bytes.end()));
    return field;
}

// The text makes exactly the 24 bytes of a leader when fcl has two characters: ten before it, then
// the base address, three blanks and 3404.
sio_8211DDRLeader leaderWithControlLength(const char* fcl) {
    std::istringstream in(std::string("001002L 1 ") + fcl + "00050   3404",
                          std::ios::in | std::ios::binary);
    sio_8211DDRLeader leader;
    in >> leader;
    // EXPECT, not ASSERT: the fatal macros return without a value and so compile only in functions
    // returning void.
    EXPECT_TRUE(in.good());
    return leader;
}

std::istringstream binary(const std::string& bytes) {
    return std::istringstream(bytes, std::ios::in | std::ios::binary);
}

}  // namespace

TEST(DDRField, SplitsADescription) {
    struct Case {
        const char* what;
        std::string data;
        const char* fcl;
        char structCode, typeCode;
        std::string name, labels, formats;
    };
    // The control length says where the name starts: "1600;&CELL" with 06 skips six bytes,
    // "16xxxxxxxNAME" with 09 skips nine. Name, labels and formats follow, split at unit
    // terminators. Parts that are absent come out empty, and a code whose byte is absent comes out
    // as '\0'.
    const Case cases[] = {
        {"record identifier", "0100;&DDF RECORD IDENTIFIER", "06", '0', '1',
         "DDF RECORD IDENTIFIER", "", ""},
        {"cell values", "1600;&CELL" + UT + "ROW!COL!ELEVATION" + UT + "(2I(6),B(16))", "06", '1',
         '6', "CELL", "ROW!COL!ELEVATION", "(2I(6),B(16))"},
        {"control length 9", "16xxxxxxxNAME" + UT + "A!B" + UT + "(A,A)", "09", '1', '6', "NAME",
         "A!B", "(A,A)"},
        {"name and one terminator", "0000;&TITLE" + UT, "06", '0', '0', "TITLE", "", ""},
        {"empty labels", "0000;&TITLE" + UT + UT, "06", '0', '0', "TITLE", "", ""},
        {"one byte", "2", "06", '2', '\0', "", "", ""},
        {"nothing", "", "06", '\0', '\0', "", "", ""},
    };
    for (const Case& c : cases) {
        const sio_8211DDRField d(leaderWithControlLength(c.fcl), rawField(c.data));
        EXPECT_EQ(d.getDataStructCode(), c.structCode) << c.what;
        EXPECT_EQ(d.getDataTypeCode(), c.typeCode) << c.what;
        EXPECT_EQ(d.getDataFieldName(), c.name) << c.what;
        EXPECT_EQ(d.getArrayDescriptor(), c.labels) << c.what;
        EXPECT_EQ(d.getFormatControls(), c.formats) << c.what;
    }
}

TEST(DDRField, EnumerationSettersStoreTheCodeCharacters) {
    sio_8211DDRField d;
    EXPECT_EQ(d.getDataStructCode(), '\0');
    d.setDataStructCode(sio_8211FieldFormat::array);
    d.setDataTypeCode(sio_8211FieldFormat::mixed_data_type);
    EXPECT_EQ(d.getDataStructCode(), '2');
    EXPECT_EQ(d.getDataTypeCode(), '6');
    // Values outside the enumerations are ignored, so the characters stored above stay.
    d.setDataStructCode(static_cast<sio_8211FieldFormat::data_struct_code>(7));
    d.setDataTypeCode(static_cast<sio_8211FieldFormat::data_type_code>(-1));
    EXPECT_EQ(d.getDataStructCode(), '2');
    EXPECT_EQ(d.getDataTypeCode(), '6');
}

TEST(DDRRead, ReadsWhatTheWriterWrote) {
    const sio_8211DDR written = sdts_test::makeCellDDR();
    // The extra bytes let the read finish short of the end of the stream and show where it
    // stopped.
    const std::string bytes = sdts_test::bytesOf(written) + "next";
    auto in = binary(bytes);
    sio_8211DDR ddr;
    in >> ddr;
    ASSERT_TRUE(in.good());
    EXPECT_EQ(in.get(), 'n') << "the stream stands after the last field";

    ASSERT_EQ(ddr.getDirectory().size(), 4u);
    const char* tags[] = {"0000", "0001", "CELL", "CVLS"};
    // Directory and field area run in parallel: entry i belongs to the i-th field. The checks
    // compare addresses, since an entry must point into this record's own field area and not at an
    // equal field elsewhere.
    auto field = ddr.getFieldArea().begin();
    for (std::size_t i = 0; i < 4; ++i) {
        const sio_8211DirEntry& entry = ddr.getDirectory()[i];
        EXPECT_EQ(entry.getTag(), tags[i]);
        EXPECT_EQ(entry.getField(), &*field);
        EXPECT_EQ(entry.getLeader(), &ddr.getLeader());
        // The directory length counts the field terminator, the stored data does not.
        EXPECT_EQ(field->getDataLength(), entry.getFieldLength() - 1);
        ++field;
    }
    // The '*' is still part of the array descriptor at this stage; sio_8211MakeFieldFormat strips
    // it when it builds the labels.
    const sio_8211DDRField cvls(ddr.getDDRLeader(), *ddr.getDirectory()[3].getField());
    EXPECT_EQ(cvls.getDataStructCode(), '2');
    EXPECT_EQ(cvls.getDataFieldName(), "Cell Values");
    EXPECT_EQ(cvls.getArrayDescriptor(), "*ELEVATION");
    EXPECT_EQ(cvls.getFormatControls(), "(B(16))");
    const sio_8211DDRField title(ddr.getDDRLeader(), *ddr.getDirectory()[0].getField());
    EXPECT_EQ(title.getDataFieldName(), "TESTCEL0.DDF");
}

namespace {

// A descriptive record by hand: sizes 2 (length), 2 (position), 4 (tag); the fields follow
// the directory in the order given by `fieldOrder`, the directory lists them as given.
struct HandDDR {
    // With their terminators the two take 12 and 14 bytes, which fit the two-digit lengths and
    // positions.
    std::string fields[2] = {"0000;&AAA" + UT + UT + FT, "1600;&B" + UT + "X" + UT + "(A)" + FT};
    std::string tags[2] = {"0000", "CELL"};

    // Unswapped, the directory reads 00001200CELL1412 plus its terminator, 17 bytes, so the base
    // address is 24 + 17 = 41 and the record length 41 + 26 = 67. Swapped, only the positions
    // change, to 14 and 0. `tail` lies behind the record and is not counted in its length.
    std::string bytes(bool fieldsSwapped, const std::string& tail = "") const {
        const std::string& first = fieldsSwapped ? fields[1] : fields[0];
        const std::string& second = fieldsSwapped ? fields[0] : fields[1];
        const int pos0 = fieldsSwapped ? static_cast<int>(first.size()) : 0;
        const int pos1 = fieldsSwapped ? 0 : static_cast<int>(first.size());
        char dir[64];
        // %02d pads but does not cut: a size or position above 99 would widen its entry and shift
        // the rest of the directory.
        std::snprintf(dir, sizeof dir, "%s%02d%02d%s%02d%02d", tags[0].c_str(),
                      static_cast<int>(fields[0].size()), pos0, tags[1].c_str(),
                      static_cast<int>(fields[1].size()), pos1);
        const std::string directory = std::string(dir) + FT;
        char leader[32];
        std::snprintf(leader, sizeof leader, "%05d2L 1 06%05d   2204",
                      static_cast<int>(24 + directory.size() + first.size() + second.size()),
                      static_cast<int>(24 + directory.size()));
        return leader + directory + first + second + tail;
    }
};

}  // namespace

TEST(DDRRead, DirectoryOutOfPositionOrder) {
    HandDDR hand;
    auto in = binary(hand.bytes(true, "tail"));
    sio_8211DDR ddr;
    in >> ddr;
    ASSERT_TRUE(in.good());
    ASSERT_EQ(ddr.getDirectory().size(), 2u);
    const sio_8211DDRField cell(ddr.getDDRLeader(), *ddr.getDirectory()[1].getField());
    EXPECT_EQ(cell.getDataFieldName(), "B");
    const sio_8211DDRField title(ddr.getDDRLeader(), *ddr.getDirectory()[0].getField());
    EXPECT_EQ(title.getDataFieldName(), "AAA");
    // The last entry listed (CELL) lies first in the file: the stream stands after it, at the
    // 0000 description, not at the end of the record.
    EXPECT_EQ(in.get(), '0');
}

TEST(DDRRead, FailuresStopTheRead) {
    HandDDR hand;
    const std::string good = hand.bytes(false);
    struct Case {
        const char* what;
        std::string bytes;
        bool bad;  // bad rather than only failed
        std::size_t fieldsReferred;
    };
    std::string noTerminator = good;
    noTerminator[noTerminator.size() - 1] = 'x';
    std::string badLeader = good;
    // Byte 5, behind the five digits of the record length, is the level; 9 is not a valid one.
    badLeader[5] = '9';
    // The good record is 67 bytes. Cut at 30 it ends inside the first 8-byte entry; cut to 65 it
    // leaves 12 of the 14 bytes of CELL, after 0000 was attached. That shortage only fails the
    // stream, whereas a full-length field with a wrong last byte marks it bad.
    const Case cases[] = {
        {"short leader", good.substr(0, 20), false, 0},
        {"invalid leader", badLeader, true, 0},
        {"short directory", good.substr(0, 30), false, 0},
        {"field without terminator", noTerminator, true, 1},
        {"field past the end", good.substr(0, good.size() - 2), false, 1},
    };
    for (const Case& c : cases) {
        auto in = binary(c.bytes);
        sio_8211DDR ddr;
        in >> ddr;
        EXPECT_TRUE(in.fail()) << c.what;
        EXPECT_EQ(in.bad(), c.bad) << c.what;
        std::size_t referred = 0;
        for (const sio_8211DirEntry& e : ddr.getDirectory())
            referred += e.getField() != nullptr;
        EXPECT_EQ(referred, c.fieldsReferred) << c.what;
    }
}

TEST(DDRRead, HostileEntriesAllocateNothing) {
    // Lengths and positions that claim more than the stream holds, leave no room for the
    // terminator, or overflow a 32-bit offset.
    const char* directories[] = {
        "CELL999990000",  // 99999 bytes in a short stream
        "CELL000000000",  // length 0
        "CELL-00010000",  // negative length
        "CELL00010-001",  // negative position
    };
    for (const char* dir : directories) {
        const std::string directory = std::string(dir) + FT;
        char leader[32];
        // The base address follows the real directory, 24 + 14 = 38, but the record length of 100
        // is more than the 46 bytes present. Sizes 5, 4 and 4 cut each entry into a four-character
        // tag, a five-character length and a four-character position.
        std::snprintf(leader, sizeof leader, "%05d2L 1 06%05d   5404", 100,
                      static_cast<int>(24 + directory.size()));
        auto in = binary(leader + directory + "0000;&A" + FT);
        sio_8211DDR ddr;
        in >> ddr;
        EXPECT_TRUE(in.fail()) << dir;
        ASSERT_EQ(ddr.getDirectory().size(), 1u) << dir;
        EXPECT_EQ(ddr.getDirectory()[0].getField(), nullptr) << dir;
        // A buffer sized from the claimed 99999 bytes would exceed this bound.
        for (const sio_8211Field& f : ddr.getFieldArea())
            EXPECT_LE(f.getData().capacity(), 64u);
    }
    // A position of nine digits with a base address near the 32-bit limit.
    const std::string directory = std::string("CELL02999999999") + FT;
    // Sizes 2, 9 and 4 give tag CELL, length 2 and position 999999999. Added to the base address
    // 99999 that is 1000099998, in a stream of 42 bytes.
    const std::string bytes = std::string("001002L 1 0699999   2904") + directory + "A" + FT;
    auto in = binary(bytes);
    sio_8211DDR ddr;
    in >> ddr;
    EXPECT_TRUE(in.fail());
}

TEST(DDRRecordCopy, KeepsTheLeaderAndTheFieldReferences) {
    const sio_8211DDR original = sdts_test::makeCellDDR();
    sio_8211DDR copy(original);
    EXPECT_EQ(sdts_test::bytesOf(copy), sdts_test::bytesOf(original));
    auto field = copy.getFieldArea().begin();
    for (const sio_8211DirEntry& entry : copy.getDirectory()) {
        // Pointers carried over from the original would lead into its field area and dangle once
        // it was gone, so the copy has to relink its entries.
        EXPECT_EQ(entry.getField(), &*field++);
        EXPECT_EQ(entry.getLeader(), &copy.getLeader());
    }
}
