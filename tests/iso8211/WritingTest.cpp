// The write side of the record classes: widths, leaders, records, field descriptions and the
// module writer.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "iso8211/sc_Record.h"
#include "iso8211/sio_8211DDRField.h"
#include "iso8211/sio_8211DR.h"
#include "iso8211/sio_8211DirEntry.h"
#include "iso8211/sio_8211FileTitleField.h"
#include "iso8211/sio_8211ModuleWriter.h"
#include "iso8211/sio_8211RecordIdentifierField.h"
#include "iso8211/sio_Buffer.h"
#include "iso8211/sio_Reader.h"
#include "tests/iso8211/ModuleBuilder.h"

namespace {

// Copies the buffer's bytes unchanged, so the unit separator (0x1F) and the field terminator
// (0x1E) take part in the comparisons below.
std::string str(const sio_Buffer& b) {
    return std::string(b.data().begin(), b.data().end());
}

// Sets the stream's fill to '0' before the entry goes out; the expected texts have zeros in front
// of short tags and short numbers alike, as in 00AB and 007.
std::string written(const sio_8211DirEntry& entry) {
    std::ostringstream os;
    os.fill('0');
    os << entry;
    return os.str();
}

}  // namespace

// An entry works on the leader it was built with: its setters change that leader's sizes, which
// the test reads back from the leader itself. The leader must therefore outlive the entry.
TEST(DirEntryWrite, SettersWidenTheLeaderNeverNarrow) {
    struct Case {
        int32_t before;
        int32_t value;
        int32_t after;
    };
    // Each row is the size before, the value set and the size after. 123 has three digits, so 2
    // grows to 3; 5 fits in 4, which stays; 0 still takes one digit; 123456 has six digits, but
    // the size stops at 5.
    const Case cases[] = {{2, 123, 3}, {2, 123456, 5}, {0, 0, 1},    {1, 9, 1},
                          {1, 10, 2},  {4, 5, 4},      {1, 99999, 5}};
    for (const Case& c : cases) {
        sio_8211DRLeader leader;
        leader.setSizeOfFieldLengthField(c.before);
        leader.setSizeOfFieldPosField(c.before);
        sio_8211DirEntry entry(leader);
        entry.setFieldLength(c.value);
        EXPECT_EQ(leader.getSizeOfFieldLengthField(), c.after) << c.value;
        // Checked before setPosition runs, because that call widens the position size and would
        // hide a setFieldLength that touched both.
        EXPECT_EQ(leader.getSizeOfFieldPosField(), c.before) << "only the length size";
        entry.setPosition(c.value);
        EXPECT_EQ(leader.getSizeOfFieldPosField(), c.after) << c.value;
    }
    sio_8211DRLeader leader;
    leader.setSizeOfFieldTagField(4);
    sio_8211DirEntry entry(leader);
    // Tags follow the same rule as numbers: two characters leave the size at 4, six raise it to 6.
    entry.setTag("AB");
    EXPECT_EQ(leader.getSizeOfFieldTagField(), 4);
    entry.setTag("ABCDEF");
    EXPECT_EQ(leader.getSizeOfFieldTagField(), 6);
}

TEST(DirEntryWrite, FieldsInTheLeaderWidths) {
    sio_8211DRLeader leader;
    leader.setSizeOfFieldTagField(4);
    sio_8211DirEntry entry(leader);
    entry.setTag("AB");
    entry.setFieldLength(7);
    entry.setPosition(12);
    // The sizes are set after the values because the setters could only have widened them. The
    // entry is laid out with the sizes the leader has when it is written: 4 + 3 + 4 characters
    // give 00AB, 007 and 0012.
    leader.setSizeOfFieldLengthField(3);
    leader.setSizeOfFieldPosField(4);
    EXPECT_EQ(written(entry), "00AB0070012");
    entry.setFieldLength(123456);  // wider than 5 digits: written whole
    EXPECT_EQ(written(entry), "00AB1234560012");
}

TEST(RecordWrite, LeaderFollowsTheRecord) {
    sio_8211DR dr;
    dr.getLeader_().setSizeOfFieldLengthField(2);
    dr.getLeader_().setSizeOfFieldPosField(3);
    dr.getLeader_().setSizeOfFieldTagField(4);
    // The length of 10 counts the nine letters and the terminator. The temporary string lives
    // until the end of the statement, so its data is still there while addField runs.
    dr.addField("ABCD", sio_Buffer(std::string(9, 'x').append("\x1E").data(), 10));
    dr.addField("EFGH", sio_Buffer(std::string(19, 'y').append("\x1E").data(), 20));
    // Brings the leader's computed numbers up to date. An entry takes 4 + 2 + 3 = 9 characters, so
    // the field area starts at 24 (leader) + 2 * 9 + 1 (terminator) = 43, and the record is 43 +
    // 10 + 20 = 73 bytes long.
    dr.synchLeaderWithRecord_();
    EXPECT_EQ(dr.getLeader().getRecordLength(), 73);
    EXPECT_EQ(dr.getLeader().getBaseAddrOfFieldArea(), 43);
    // Positions count from the start of the field area, so the second field begins right after the
    // ten bytes of the first.
    EXPECT_EQ(dr.getDirectory()[1].getPosition(), 10);

    const std::string bytes = sdts_test::bytesOf(dr);
    ASSERT_EQ(bytes.size(), 73u);
    // The last four characters describe the directory entries: length size 2, position size 3, a
    // zero, tag size 4.
    EXPECT_EQ(bytes.substr(0, 24), "00073 D 1   00043   2304");
    // Each entry is tag, length, position: ABCD 10 000, then EFGH 20 010, closed by one
    // terminator.
    EXPECT_EQ(bytes.substr(24, 19), "ABCD10000EFGH20010\x1E");
    EXPECT_EQ(bytes.substr(43, 10), std::string(9, 'x') + "\x1E");
}

TEST(RecordWrite, DescriptiveLeaderLayout) {
    const std::string bytes = sdts_test::bytesOf(sio_8211ModuleDDR("T", {}));
    // Two entries (0000, 0001) of tag 4, length 2, position 2 digits.
    EXPECT_EQ(bytes.substr(5, 19), "2L 1 0600041   2204");
    // Three zeros in front of the size fill the five-digit length only while the record has 10 to
    // 99 bytes; its field area already starts at 24 + 2 * 8 + 1 = 41.
    EXPECT_EQ(bytes.substr(0, 5), "000" + std::to_string(bytes.size()));
}

TEST(RecordWrite, ReusingRecordWritesItsLeaderOnce) {
    sio_8211DR dr;
    dr.addField("CVLS", sdts_test::text("ab\x1E"));
    const std::string full = sdts_test::bytesOf(dr);
    EXPECT_EQ(full.size(), 24u + 6u + 1u + 3u);  // entry: tag 4, length 1, position 1
    EXPECT_EQ(sdts_test::bytesOf(dr), full) << "without reuse every write is complete";

    // Turning reuse on changes the identifier to 'R' at once, but the leader and directory still
    // have to go out one time for later records to lean on.
    dr.reuseLeaderAndDirectory(true);
    EXPECT_EQ(dr.getLeader().getLeaderIdentifier(), 'R');
    const std::string first = sdts_test::bytesOf(dr);
    EXPECT_EQ(first[6], 'R');
    EXPECT_EQ(first.size(), full.size()) << "reuse on, but nothing written yet";
    // Marks the leader and directory as already written. From here a write gives the bare field
    // area, three bytes instead of 34, until reuse is switched off again.
    dr.wroteDroppedLeaderAndDir(true);
    EXPECT_EQ(sdts_test::bytesOf(dr), "ab\x1E");
    dr.reuseLeaderAndDirectory(false);
    EXPECT_EQ(sdts_test::bytesOf(dr).size(), full.size());
}

TEST(RecordWrite, RepeatingFieldGrowsTheLastField) {
    for (bool variable : {false, true}) {
        sio_8211DR dr;
        dr.addField("0001", sdts_test::recordNumber(1));
        dr.addField("CVLS", sdts_test::text("AB\x1E"));
        EXPECT_TRUE(dr.addRepeatingField(sdts_test::text("CD\x1E"), variable));
        const sio_8211Field& last = dr.getFieldArea().back();
        // A variable-length repetition turns the old terminator into a unit separator, so the
        // values can be told apart. A fixed-length one drops it and joins the bytes, since the
        // width alone separates the values.
        EXPECT_EQ(std::string(last.getData().begin(), last.getData().end()), variable ? "AB\x1F"
                                                                                        "CD\x1E"
                                                                                      : "ABCD\x1E");
        // The directory entry has to grow with its field, to 6 bytes or 5 here, while the record
        // number's entry keeps its 8.
        EXPECT_EQ(dr.getDirectory().back().getFieldLength(), last.getDataLength());
        EXPECT_EQ(dr.getDirectory().front().getFieldLength(), 8);
    }
    sio_8211DR empty;
    // With no last field to extend, the call still returns true and adds neither a field nor an
    // entry.
    EXPECT_TRUE(empty.addRepeatingField(sdts_test::text("CD\x1E"), true));
    EXPECT_TRUE(empty.getFieldArea().empty());
    EXPECT_TRUE(empty.getDirectory().empty());
}

TEST(RecordWrite, FailedStreamStaysFailed) {
    sio_8211DR dr;
    dr.addField("CVLS", sdts_test::text("ab\x1E"));
    std::ostringstream os;
    // The stream has failed before the record reaches it; writing must neither clear that state
    // nor leave any bytes.
    os.setstate(std::ios::failbit);
    os << dr;
    EXPECT_TRUE(os.fail());
    EXPECT_TRUE(os.str().empty());
}

TEST(DescriptionBytes, ReadyMadeAndGeneralFields) {
    // The title stands between the six control characters and two unit separators. An empty title
    // leaves both separators in place.
    EXPECT_EQ(str(sio_8211FileTitleField("T").getField()), "0000;&T\x1F\x1F\x1E");
    EXPECT_EQ(str(sio_8211FileTitleField().getField()), "0000;&\x1F\x1F\x1E");
    const sio_8211RecordIdentifierField rid;
    EXPECT_EQ(str(rid.getField()), "0100;&DDF RECORD IDENTIFIER\x1E");
    EXPECT_EQ(str(rid.recordNum()), "0000001\x1E");

    sio_8211DDRField d;
    d.setDataStructCode('1');
    d.setDataTypeCode('6');
    d.setDataFieldName("CELL");
    d.setArrayDescriptor("ROW!COL");
    d.setFormatControls("(2I(6))");
    // The structure and type codes fill the first two control positions. Name, array descriptor
    // and format controls follow, split by unit separators and closed by the field terminator.
    EXPECT_EQ(str(d.getField()), "1600;&CELL\x1FROW!COL\x1F(2I(6))\x1E");
    const sio_8211DDRField& base = rid;
    EXPECT_EQ(str(base.getField()), str(rid.getField())) << "getField is virtual";
}

TEST(ModuleWriter, ReusedRecordsKeepTheFirstLayoutAndAFailedStreamThrowsOnClose) {
    std::ostringstream os(std::ios::out | std::ios::binary);
    sio_8211ModuleWriter writer(os, "T", {{"PAIR", "Pair", "A!B", "(A(2),A(2))"}}, true);
    writer.writeRecord({{"PAIR", "abcd"}});
    // With reuse on, the later records have no directory of their own, so they must match the
    // first one's layout. A value one byte shorter and an additional field both break it and are
    // refused.
    EXPECT_THROW(writer.writeRecord({{"PAIR", "abc"}}), std::invalid_argument);
    EXPECT_THROW(writer.writeRecord({{"PAIR", "abcd"}, {"MORE", "x"}}), std::invalid_argument);
    // A refused record leaves the writer usable and adds nothing to the output: the values read
    // back below are those of the two accepted records alone.
    writer.writeRecord({{"PAIR", "efgh"}});
    writer.close();

    std::istringstream in(os.str(), std::ios::in | std::ios::binary);
    sio_8211Reader reader(in, nullptr);
    std::string values;
    sc_Record record;
    for (sio_8211ForwardIterator it(reader); it; ++it) {
        ASSERT_TRUE(it.get(record));
        for (const sc_Field& field : record) {
            for (const sc_Subfield& subfield : field) {
                std::string v;
                EXPECT_TRUE(subfield.getA(v));
                values += v + " ";
            }
        }
    }
    EXPECT_EQ(values, "ab cd ef gh ");
    // A data record with its own leader would have this text at offset 5, as in "00073 D 1
    // 00043"; a reusing one has 'R' in place of 'D'.
    EXPECT_EQ(os.str().find(" D 1 "), std::string::npos) << "the data records reuse the first";

    std::ostringstream failing;
    failing.setstate(std::ios::badbit);
    // Building the writer on a failed stream must not throw; the failure is reported when close()
    // is called.
    sio_8211ModuleWriter broken(failing, "T", {});
    EXPECT_THROW(broken.close(), std::runtime_error);
}
