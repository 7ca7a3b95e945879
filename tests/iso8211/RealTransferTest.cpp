// The record layer on the real USGS transfer.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "common/RealData.h"
#include "iso8211/sc_Record.h"
#include "iso8211/sio_8211Converter.h"
#include "iso8211/sio_8211DDR.h"
#include "iso8211/sio_8211DR.h"
#include "iso8211/sio_Reader.h"

namespace {

const char* const kModules[] = {"CATD", "CATS", "CEL0", "DDDF", "DDOM", "DDSH",
                                "DQAA", "DQCG", "DQHL", "DQLC", "DQPA", "IDEN",
                                "IREF", "LDEF", "RSDF", "SPDM", "STAT", "XREF"};

}  // namespace

// Walks each listed module to its end with one dictionary. Entries are matched by label, so a
// module without those labels is simply unaffected by them.
TEST(RealTransfer, EveryModuleReadsToACleanEnd) {
    REQUIRE_REAL_TRANSFER();
    const sio_8211Converter_BI16 bi16;
    const sio_8211Converter_BI32 bi32;
    const sio_8211ConverterDictionary dictionary = {
        {"ELEVATION", &bi16}, {"X", &bi32}, {"Y", &bi32}};
    for (const char* name : kModules) {
        std::ifstream in(sdts_test::realModule(name), std::ios::binary);
        ASSERT_TRUE(in.is_open()) << name;
        sio_8211Reader reader(in, &dictionary);
        // An empty schema is how a descriptive record that could not be read shows up, so this
        // separates that failure from one in the data records.
        EXPECT_FALSE(reader.getSchema().empty()) << name;
        sc_Record record;
        int records = 0;
        for (sio_8211ForwardIterator it(reader); it; ++it) {
            // A failure is recorded with its module and record index, and the remaining modules
            // are still read.
            EXPECT_TRUE(it.get(record)) << name << " record " << records;
            EXPECT_FALSE(record.empty()) << name;
            ++records;
        }
        // Without this check a module whose loop never ran would pass. The stream checks below
        // then tell reaching the end of the file from stopping on a decoding error.
        EXPECT_GT(records, 0) << name;
        EXPECT_TRUE(in.eof()) << name;
        EXPECT_FALSE(in.bad()) << name;
    }
}

TEST(RealTransfer, CellModuleSchema) {
    REQUIRE_REAL_TRANSFER();
    const sio_8211Converter_BI16 bi16;
    const sio_8211ConverterDictionary dictionary = {{"ELEVATION", &bi16}};
    std::ifstream in(sdts_test::realModule("CEL0"), std::ios::binary);
    sio_8211Reader reader(in, &dictionary);
    const sio_8211Reader::schema_type& schema = reader.getSchema();
    ASSERT_EQ(schema.size(), 2u);

    const sio_8211FieldFormat& cell = schema.front();
    EXPECT_EQ(cell.getTag(), "CELL");
    // The order matters, since decoded subfields are reached by index in this order.
    const char* labels[] = {"MODN", "RCID", "ROWI", "COLI"};
    ASSERT_EQ(cell.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(cell[i].getLabel(), labels[i]);

    const sio_8211FieldFormat& cvls = schema.back();
    EXPECT_EQ(cvls.getTag(), "CVLS");
    EXPECT_EQ(cvls.getName(), "Cell Values");
    EXPECT_EQ(cvls.getDataStructCode(), sio_8211FieldFormat::array);
    ASSERT_EQ(cvls.size(), 1u);
    EXPECT_EQ(cvls[0].getLabel(), "ELEVATION");
    EXPECT_EQ(cvls[0].getType(), sio_8211SubfieldFormat::B);
    EXPECT_EQ(cvls[0].getFormat(), sio_8211SubfieldFormat::fixed);
    // The length of a binary subfield is in bits: 16 here, which is two bytes per cell.
    EXPECT_EQ(cvls[0].getLength(), 16);
    EXPECT_EQ(cvls[0].getConverter(), &bi16);
}

// Reads the module with the record classes alone, without reader or dictionary. The descriptive
// record must be taken off the stream first, because the data records follow it directly.
TEST(RealTransfer, FirstCellRecordCarriesTheLayoutForTheRest) {
    REQUIRE_REAL_TRANSFER();
    std::ifstream in(sdts_test::realModule("CEL0"), std::ios::binary);
    sio_8211DDR ddr;
    in >> ddr;
    sio_8211DR dr;
    in >> dr;
    ASSERT_TRUE(in.good());
    // Identifier R says that this leader and directory also hold for the records after it.
    EXPECT_EQ(dr.getLeader().getLeaderIdentifier(), 'R');
    ASSERT_EQ(dr.getDirectory().size(), 3u);
    EXPECT_EQ(dr.getDirectory()[2].getTag(), "CVLS");
    // A row is 343 cells of two bytes and one field terminator, 687 bytes in all.
    EXPECT_EQ(dr.getDirectory()[2].getFieldLength(), 343 * 2 + 1);

    // The rest are bare field areas of the same layout.
    dr.reuseLeaderAndDirectory(true);
    int rest = 0;
    // The end is tested before each read, because a read attempted there would fail and look like
    // a damaged record.
    while (in.peek() != std::char_traits<char>::eof()) {
        in >> dr;
        // The record in the message counts from 1 and the first was read above, so the first pass
        // of this loop is record 2.
        ASSERT_FALSE(in.fail()) << "record " << rest + 2;
        ++rest;
    }
    // With the first record this makes the 471 rows that CellValues counts through the reader.
    EXPECT_EQ(rest, 470);
}

TEST(RealTransfer, CellValues) {
    REQUIRE_REAL_TRANSFER();
    const sio_8211Converter_BI16 bi16;
    const sio_8211ConverterDictionary dictionary = {{"ELEVATION", &bi16}};
    std::ifstream in(sdts_test::realModule("CEL0"), std::ios::binary);
    sio_8211Reader reader(in, &dictionary);
    sc_Record record;
    int rows = 0;
    // Both start values lie outside the accepted range, so the first real elevation replaces them.
    int32_t lowest = 99999, highest = -99999;
    std::set<int32_t> voids;
    for (sio_8211ForwardIterator it(reader); it; ++it) {
        ASSERT_TRUE(it.get(record)) << "row " << rows;
        int cells = 0;
        for (const sc_Field& field : record) {
            // The row's CELL field is skipped; only CVLS fields count as cells.
            if (field.getMnemonic() != "CVLS") continue;
            ++cells;
            ASSERT_EQ(field.size(), 1u);
            ASSERT_EQ(field[0].getMnemonic(), "ELEVATION");
            int32_t v = 0;
            ASSERT_TRUE(field[0].getBI16(v));
            // These two values mark cells without an elevation. They are collected and left out of
            // the range check, but they were already counted, so a row still has to come to 343
            // cells.
            if (v == -32767 || v == -32766) {
                voids.insert(v);
                continue;
            }
            ASSERT_GE(v, 1520) << "row " << rows;
            ASSERT_LE(v, 1826) << "row " << rows;
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        EXPECT_EQ(cells, 343) << "row " << rows;
        ++rows;
    }
    EXPECT_EQ(rows, 471);
    // The loop only proves that no elevation leaves the range; these two checks prove that both
    // limits are actually reached.
    EXPECT_EQ(lowest, 1520);
    EXPECT_EQ(highest, 1826);
    // At least one of the two void values must occur, otherwise the branch that skips them was
    // never used.
    EXPECT_FALSE(voids.empty());
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.bad());
}
