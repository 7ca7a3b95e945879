// Leaders, directory entries, directories, fields and record copies as read from bytes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "iso8211/sio_8211DDRLeader.h"
#include "iso8211/sio_8211DR.h"
#include "iso8211/sio_8211DRLeader.h"
#include "iso8211/sio_8211Directory.h"
#include "iso8211/sio_8211Field.h"
#include "iso8211/sio_Buffer.h"

namespace {

const std::string FT(1, '\x1E');
const std::string UT(1, '\x1F');

// The defaults make a valid 24-byte leader, and a case changes only what it tests. Numbers are
// held as text so that values like abcde can be given; a replacement must keep the width, or all
// later positions shift.
struct DDRLeaderBytes {
    std::string recordLength = "00100";
    char level = '2';
    char id = 'L';
    char ext = ' ';
    char version = '1';
    std::string controlLength = "06";
    std::string base = "00050";
    char sizeLength = '3';
    char sizePos = '4';
    char sizeTag = '4';

    std::string str() const {
        return recordLength + level + id + ext + version + ' ' + controlLength + base + "   " +
               sizeLength + sizePos + '0' + sizeTag;
    }
};

std::istringstream binary(const std::string& bytes) {
    return std::istringstream(bytes, std::ios::in | std::ios::binary);
}

struct LeaderCase {
    const char* what;
    DDRLeaderBytes bytes;
    bool valid;
};

// A plain function pointer, so the lambdas passed in cannot capture anything.
DDRLeaderBytes with(void (*change)(DDRLeaderBytes&)) {
    DDRLeaderBytes b;
    change(b);
    return b;
}

}  // namespace

TEST(DDRLeader, ValidityRules) {
    // The control length depends on the level: 00 and 03 pass with level 1, 06 and 09 with level
    // 2, and 06 with level 3. A value that suits one level can be invalid with another, as 06 is
    // with level 1.
    const LeaderCase cases[] = {
        {"defaults", DDRLeaderBytes{}, true},
        {"level 3, fcl 06", with([](DDRLeaderBytes& b) { b.level = '3'; }), true},
        {"level 2, fcl 09", with([](DDRLeaderBytes& b) { b.controlLength = "09"; }), true},
        {"level 1, fcl 06", with([](DDRLeaderBytes& b) { b.level = '1'; }), false},
        {"level 1, fcl 00", with([](DDRLeaderBytes& b) { b.level = '1', b.controlLength = "00"; }),
         true},
        {"level 1, fcl 03", with([](DDRLeaderBytes& b) { b.level = '1', b.controlLength = "03"; }),
         true},
        {"level 2, fcl 03", with([](DDRLeaderBytes& b) { b.controlLength = "03"; }), false},
        {"fcl 12", with([](DDRLeaderBytes& b) { b.controlLength = "12"; }), false},
        {"level 4", with([](DDRLeaderBytes& b) { b.level = '4'; }), false},
        {"extension h", with([](DDRLeaderBytes& b) { b.ext = 'h'; }), true},
        {"extension E", with([](DDRLeaderBytes& b) { b.ext = 'E'; }), true},
        {"extension x", with([](DDRLeaderBytes& b) { b.ext = 'x'; }), false},
        {"version blank", with([](DDRLeaderBytes& b) { b.version = ' '; }), true},
        {"version 2", with([](DDRLeaderBytes& b) { b.version = '2'; }), false},
        {"record length 0", with([](DDRLeaderBytes& b) { b.recordLength = "00000"; }), false},
        {"record length -0001", with([](DDRLeaderBytes& b) { b.recordLength = "-0001"; }), false},
        {"record length abcde", with([](DDRLeaderBytes& b) { b.recordLength = "abcde"; }), false},
        {"base address 0", with([](DDRLeaderBytes& b) { b.base = "00000"; }), false},
        {"size of length 0", with([](DDRLeaderBytes& b) { b.sizeLength = '0'; }), false},
        {"size of position 0", with([](DDRLeaderBytes& b) { b.sizePos = '0'; }), false},
        {"size of tag 0", with([](DDRLeaderBytes& b) { b.sizeTag = '0'; }), false},
        {"identifier X", with([](DDRLeaderBytes& b) { b.id = 'X'; }), false},
        {"identifier R", with([](DDRLeaderBytes& b) { b.id = 'R'; }), true},
    };
    for (const LeaderCase& c : cases) {
        auto in = binary(c.bytes.str());
        sio_8211DDRLeader leader;
        in >> leader;
        // An invalid leader shows both in badbit and in isValid(). The 24 bytes needed are all
        // present, so eofbit stays clear.
        EXPECT_EQ(!in.bad(), c.valid) << c.what;
        EXPECT_FALSE(in.eof()) << c.what;
        EXPECT_EQ(leader.isValid(), c.valid) << c.what;
        // All fields are taken even from an invalid leader.
        EXPECT_EQ(leader.getLeaderIdentifier(), c.bytes.id) << c.what;
    }
}

TEST(DDRLeader, TakesEveryNumber) {
    DDRLeaderBytes b;
    b.recordLength = "  123";
    b.controlLength = "09";
    // Conversion skips leading blanks, as in the record length, and stops at the first character
    // that is no digit: 12a45 gives 12. A base address inside the leader's own 24 bytes still
    // counts as valid.
    b.base = "12a45";
    b.sizeLength = '5';
    b.sizePos = '6';
    b.sizeTag = '7';
    auto in = binary(b.str());
    sio_8211DDRLeader leader;
    in >> leader;
    EXPECT_TRUE(in.good());
    EXPECT_EQ(leader.getRecordLength(), 123);
    EXPECT_EQ(leader.getBaseAddrOfFieldArea(), 12);
    EXPECT_EQ(leader.getFieldControlLength(), 9);
    EXPECT_EQ(leader.getSizeOfFieldLengthField(), 5);
    EXPECT_EQ(leader.getSizeOfFieldPosField(), 6);
    EXPECT_EQ(leader.getSizeOfFieldTagField(), 7);
}

TEST(Leader, ShortReadFailsAndKeepsValues) {
    // Nothing at all and 23 of 24 bytes behave alike: the leader is taken whole or not at all, so
    // even the R that was present leaves the identifier at its default D.
    for (const std::string& bytes : {std::string(), std::string("00767 R 1   00052   320")}) {
        auto in = binary(bytes);
        sio_8211DRLeader leader;
        leader.setRecordLength(42);
        in >> leader;
        EXPECT_TRUE(in.fail());
        EXPECT_FALSE(in.bad());
        EXPECT_FALSE(in.eof()) << "a short record is not a clean end of file";
        EXPECT_EQ(leader.getRecordLength(), 42);
        EXPECT_EQ(leader.getLeaderIdentifier(), 'D');
    }
}

TEST(DRLeader, IgnoresTheDescriptivePositions) {
    // The x characters sit where a descriptive leader has its level, extension, version and
    // control length; a data record leader does not check them.
    auto in = binary("00767xRxxxxx00052xxx3204");
    sio_8211DRLeader leader;
    in >> leader;
    EXPECT_TRUE(in.good());
    EXPECT_EQ(leader.getRecordLength(), 767);
    EXPECT_EQ(leader.getLeaderIdentifier(), 'R');
    EXPECT_EQ(leader.getBaseAddrOfFieldArea(), 52);
    EXPECT_EQ(leader.getSizeOfFieldLengthField(), 3);
    EXPECT_EQ(leader.getSizeOfFieldPosField(), 2);
    EXPECT_EQ(leader.getSizeOfFieldTagField(), 4);

    auto bad = binary("00000 D 1   00052   3204");
    bad >> leader;
    EXPECT_TRUE(bad.bad());
}

// The leader is a member because directories and entries keep its address; it has to outlive those
// made in each test. The widths 2, 5 and 4 make an entry of 11 bytes.
class DirectoryRead : public ::testing::Test {
protected:
    DirectoryRead() {
        leader.setSizeOfFieldLengthField(2);
        leader.setSizeOfFieldPosField(5);
        leader.setSizeOfFieldTagField(4);
    }
    sio_8211DRLeader leader;
};

TEST_F(DirectoryRead, EntriesTakeTheLeaderWidths) {
    // The first entry splits into CEL0, 90 and 00123, the second into CVLS, 05 and 00000: tag,
    // length, position, without separators.
    auto in = binary("CEL09000123CVLS0500000" + FT + "rest");
    sio_8211Directory directory(leader);
    in >> directory;
    ASSERT_TRUE(in.good());
    ASSERT_EQ(directory.size(), 2u);
    EXPECT_EQ(directory[0].getTag(), "CEL0");
    EXPECT_EQ(directory[0].getFieldLength(), 90);
    EXPECT_EQ(directory[0].getPosition(), 123);
    EXPECT_EQ(directory[1].getTag(), "CVLS");
    EXPECT_EQ(directory[1].getLeader(), &leader);
    // Reading a directory does not attach fields; that happens when a whole record is read.
    EXPECT_EQ(directory[1].getField(), nullptr);
    EXPECT_EQ(in.get(), 'r') << "the terminator is consumed";
}

TEST_F(DirectoryRead, LeadingTerminatorGivesNoEntries) {
    auto in = binary(FT + "x");
    sio_8211Directory directory(leader);
    // An entry put in beforehand shows that reading empties the directory first.
    directory.push_back(sio_8211DirEntry(leader));
    in >> directory;
    EXPECT_TRUE(in.good());
    EXPECT_TRUE(directory.empty());
    EXPECT_EQ(in.get(), 'x');
}

TEST_F(DirectoryRead, EndOfStreamFailsTheRead) {
    // One input stops at an entry boundary, the other two characters into the next tag. Both fail
    // for want of a terminator, and the values of the unfinished entry stay blank.
    for (const std::string& bytes : {std::string("CEL09000123"), std::string("CEL09000123CV")}) {
        auto in = binary(bytes);
        sio_8211Directory directory(leader);
        in >> directory;
        EXPECT_TRUE(in.fail()) << bytes;
        EXPECT_FALSE(in.eof()) << bytes;
        ASSERT_EQ(directory.size(), 2u) << "the failed entry stays";
        EXPECT_EQ(directory.back().getTag(), "");
        EXPECT_EQ(directory.back().getFieldLength(), 0);
    }
}

// An entry gets its field widths from its leader, so it cannot be read with no leader or with one
// whose sizes were not set.
TEST(DirEntryRead, NeedsALeaderWithSizes) {
    auto in = binary("CEL09000123");
    sio_8211DirEntry orphan;
    in >> orphan;
    EXPECT_TRUE(in.fail());

    sio_8211DRLeader sizeless;
    auto in2 = binary("CEL09000123");
    sio_8211DirEntry entry(sizeless);
    in2 >> entry;
    EXPECT_TRUE(in2.fail());
}

TEST(FieldRead, DataThenTerminator) {
    auto in = binary("ab" + FT + FT + "cd");
    sio_8211Field field(2);
    in >> field;
    EXPECT_TRUE(in.good());
    EXPECT_EQ(std::string(field.getData().begin(), field.getData().end()), "ab");
    EXPECT_EQ(field.getDataLength(), 2);

    sio_8211Field empty(0);  // a directory length of 1
    in >> empty;
    EXPECT_TRUE(in.good());
    EXPECT_TRUE(empty.getData().empty());
    EXPECT_EQ(in.get(), 'c');
}

TEST(FieldRead, MissingTerminatorMarksBad) {
    {
        // The third byte is c instead of the terminator; the two data bytes are kept all the same.
        auto in = binary("abc");
        sio_8211Field field(2);
        in >> field;
        EXPECT_TRUE(in.bad());
        EXPECT_EQ(std::string(field.getData().begin(), field.getData().end()), "ab");
    }
    {
        auto in = binary("a");
        // The data keeps its requested size of 2 though just one byte arrived, so after a failure
        // the size does not tell how much was read.
        sio_8211Field field(2);
        in >> field;
        EXPECT_TRUE(in.bad());
        EXPECT_EQ(field.getData().size(), 2u);
    }
    {
        auto in = binary("ab" + FT);
        // A negative length has to be refused before it serves as a buffer size, where it would
        // turn into a huge unsigned value.
        sio_8211Field field(-5);
        in >> field;
        EXPECT_TRUE(in.fail());
        EXPECT_TRUE(field.getData().empty());
    }
}

TEST(FieldData, VariableSubfieldsInTurn) {
    sio_8211Field field;
    field.setData({'N', 'A', 'M', 'E', '\x1F', 'A', '!', 'B'});
    std::vector<char> value;
    int32_t pos = 0;
    ASSERT_TRUE(field.getVariableSubfield(value, pos, '\x1F'));
    EXPECT_EQ(std::string(value.begin(), value.end()), "NAME");
    EXPECT_EQ(pos, 5);
    ASSERT_TRUE(field.getVariableSubfield(value, pos, '\x1F'));
    EXPECT_EQ(std::string(value.begin(), value.end()), "A!B");
    // The last subfield has no delimiter and ends with the data. pos still moves past the place
    // where one would be, 5 + 3 + 1 = 9 in 8 bytes, and from there the next call returns false
    // without touching value or pos.
    EXPECT_EQ(pos, 9);
    EXPECT_FALSE(field.getVariableSubfield(value, pos, '\x1F'));
    EXPECT_EQ(std::string(value.begin(), value.end()), "A!B");
    EXPECT_EQ(pos, 9);
    pos = -1;
    EXPECT_FALSE(field.getVariableSubfield(value, pos, '\x1F'));
    EXPECT_EQ(pos, -1);
}

TEST(FieldData, SetAndAddKeepTheLength) {
    sio_8211Field field;
    EXPECT_TRUE(field.setData({'a', 'b'}));
    EXPECT_TRUE(field.addData({'c'}));
    EXPECT_EQ(field.getDataLength(), 3);
    EXPECT_EQ(field.getField().length(), 3);
    EXPECT_TRUE(field.setData({'z'}));
    EXPECT_EQ(field.getDataLength(), 1);
}

TEST(RecordCopy, EntriesReferToTheCopysOwnFieldsAndLeader) {
    sio_8211DR original;
    // The sizes count the terminator, 7 + 1 and 4 + 1, but not the zero that ends the literal.
    original.addField("0001", sio_Buffer("0000001\x1E", 8));
    original.addField("CELL", sio_Buffer("ABCD\x1E", 5));

    // ASSERT needs a function returning void and leaves only the lambda, so later checks still run
    // after a failure.
    const auto check = [](const sio_8211DR& dr) {
        ASSERT_EQ(dr.getDirectory().size(), 2u);
        auto field = dr.getFieldArea().begin();
        for (const sio_8211DirEntry& entry : dr.getDirectory()) {
            EXPECT_EQ(entry.getField(), &*field);
            EXPECT_EQ(entry.getLeader(), &dr.getLeader());
            ++field;
        }
        EXPECT_EQ(dr.getDirectory().getLeader(), &dr.getLeader());
    };
    sio_8211DR copy(original);
    check(copy);
    sio_8211DR assigned;
    assigned = original;
    check(assigned);
    // Assigning a record to itself must neither clear the fields before they are copied nor lose
    // the links.
    sio_8211DR& self = assigned;
    assigned = self;
    check(assigned);
    check(original);
}
