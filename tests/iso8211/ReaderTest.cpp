// The reader, the forward iterator and the decoding of data records.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "iso8211/sc_Record.h"
#include "iso8211/sio_8211Converter.h"
#include "iso8211/sio_Buffer.h"
#include "iso8211/sio_Reader.h"
#include "tests/iso8211/ModuleBuilder.h"
#include "tests/iso8211/ReaderFixture.h"

using sdts_test::moduleBytes;
using sdts_test::oneFieldRecord;
using sdts_test::OpenModule;

namespace {

// The converters live at file scope because the dictionaries hold only their addresses, and those
// addresses must stay valid for as long as a reader or its schema uses them.
const sio_8211Converter_BI16 bi16;
const sio_8211Converter_BI32 bi32;
const sio_8211Converter_BFP64 bfp64;

// Gives neighbouring cells different values, some of them negative, so a swapped row and column or
// a lost sign shows up: row 0, column 4 is -28 and row 3, column 4 is 272.
int16_t cellValue(int32_t row, int32_t col) {
    return static_cast<int16_t>(row * 100 - col * 7);
}

// A failed conversion is recorded under the subfield's mnemonic but does not stop the test; the
// caller then goes on with whatever v holds, which starts as -99999, a value no test expects.
int32_t intOf(const sc_Subfield& s) {
    int32_t v = -99999;
    EXPECT_TRUE(s.getInt(v)) << s.getMnemonic();
    return v;
}

std::string textOf(const sc_Subfield& s) {
    std::string v;
    EXPECT_TRUE(s.getA(v)) << s.getMnemonic();
    return v;
}

// Maps the label to the address of the file-scope converter, so the returned copy stays usable
// after the call.
sio_8211ConverterDictionary elevationBI16() {
    return {{"ELEVATION", &bi16}};
}

}  // namespace

// Writes 4 rows of 5 cells and reads them back, once with a single leader and directory for all
// records and once with a set per record. Both layouts must decode to the same fields.
TEST(CellModule, RoundTripWithAndWithoutLeaderReuse) {
    const sio_8211ConverterDictionary dictionary = elevationBI16();
    for (bool reuse : {true, false}) {
        std::ostringstream os(std::ios::out | std::ios::binary);
        sdts_test::writeCellModule(os, 4, 5, cellValue, reuse);
        OpenModule module(os.str(), &dictionary);

        std::vector<bool> results;
        const std::vector<sc_Record> records = module.readAll(&results);
        // This has to be an ASSERT, since the loop below indexes both vectors by row. A record
        // that failed to decode would still be counted here and is caught through results.
        ASSERT_EQ(records.size(), 4u) << "reuse " << reuse;
        EXPECT_TRUE(module.in.eof());
        EXPECT_FALSE(module.in.bad());
        for (std::size_t row = 0; row < records.size(); ++row) {
            EXPECT_TRUE(results[row]);
            const sc_Record& r = records[row];
            // Each repetition of CVLS becomes a field of its own instead of more subfields in one
            // field, so five columns give five fields after CELL.
            ASSERT_EQ(r.size(), 6u) << "CELL and five CVLS; no field for 0001";
            EXPECT_EQ(r[0].getMnemonic(), "CELL");
            EXPECT_EQ(r[0].getName(), "Cell");
            ASSERT_EQ(r[0].size(), 4u);
            EXPECT_EQ(textOf(r[0][0]), "CEL0");
            // Subfield 2 is ROWI, which the writer numbers from 1, so the record at index 0 must
            // read 1.
            EXPECT_EQ(intOf(r[0][2]), static_cast<int32_t>(row + 1));
            for (std::size_t c = 0; c < 5; ++c) {
                const sc_Field& f = r[1 + c];
                EXPECT_EQ(f.getMnemonic(), "CVLS");
                EXPECT_EQ(f.getName(), "Cell Values");
                ASSERT_EQ(f.size(), 1u);
                EXPECT_EQ(f[0].getMnemonic(), "ELEVATION");
                int32_t v = 0;
                // The 16-bit value is widened to 32 bits and must keep its sign: the last cell of
                // the first row is -28, not 65508.
                ASSERT_TRUE(f[0].getBI16(v));
                EXPECT_EQ(v, cellValue(static_cast<int32_t>(row), static_cast<int32_t>(c)));
            }
        }
    }
}

// The schema lists just the fields that carry user data, so CELL comes first and CVLS last
// although the module also describes control fields.
TEST(CellModule, SchemaSkipsControlFields) {
    const sio_8211ConverterDictionary dictionary = elevationBI16();
    std::ostringstream os(std::ios::out | std::ios::binary);
    sdts_test::writeCellModule(os, 1, 3, cellValue);
    OpenModule module(os.str(), &dictionary);
    const sio_8211Reader::schema_type& schema = module.reader.getSchema();
    ASSERT_EQ(schema.size(), 2u);
    EXPECT_EQ(schema.front().getTag(), "CELL");
    EXPECT_EQ(schema.front().size(), 4u);
    const sio_8211FieldFormat& cvls = schema.back();
    EXPECT_EQ(cvls.getTag(), "CVLS");
    EXPECT_EQ(cvls.getName(), "Cell Values");
    ASSERT_EQ(cvls.size(), 1u);
    EXPECT_EQ(cvls[0].getLabel(), "ELEVATION");
    // The converter is found by subfield label and kept by address, so the schema must point at
    // the very object in the dictionary.
    EXPECT_EQ(cvls[0].getConverter(), &bi16);
}

// The iterator stands on the first record once constructed, so two increments reach the third and
// last one. A further increment makes it done, and repeating that must change nothing.
TEST(Iteration, DoneStaysDoneAndKeepsTheLastRecord) {
    const sio_8211ConverterDictionary dictionary = elevationBI16();
    std::ostringstream os(std::ios::out | std::ios::binary);
    sdts_test::writeCellModule(os, 3, 2, cellValue);
    OpenModule module(os.str(), &dictionary);
    sio_8211ForwardIterator it(module.reader);
    sc_Record record;
    ++it;
    ++it;
    ASSERT_TRUE(it);
    ASSERT_TRUE(it.get(record));
    ++it;
    EXPECT_FALSE(it);
    EXPECT_TRUE(it.done());
    ++it;
    EXPECT_TRUE(it.done());
    sc_Record again;
    // A done iterator still decodes the last record it read. It has CELL and two cells, and the
    // last cell is row 2, column 1: 200 - 7 = 193.
    EXPECT_TRUE(it.get(again));
    ASSERT_EQ(again.size(), 3u);
    int32_t v = 0;
    ASSERT_TRUE(again[2][0].getBI16(v));
    EXPECT_EQ(v, cellValue(2, 1));

    // A copy walks on its own from where the original stood.
    const std::vector<sc_Record> all = module.readAll();
    // A new iterator starts at the first data record again, although readAll has just run the same
    // stream to its end.
    sio_8211ForwardIterator first(module.reader);
    sio_8211ForwardIterator copy(first);
    ++copy;
    // The original is asked only after the copy has moved on. Both use one stream, so a position
    // or record shared between them would give row 1 here instead of row 0.
    ASSERT_TRUE(first.get(record));
    EXPECT_EQ(record[1][0].getValue() == all[0][1][0].getValue(), true);
    ASSERT_TRUE(copy.get(record));
    EXPECT_EQ(record[1][0].getValue() == all[1][1][0].getValue(), true);
}

// A module may end right after its descriptive record. That is an empty walk, not damage, and the
// schema is complete even though no dictionary supplies a converter for the binary subfield.
TEST(Iteration, DescriptiveRecordOnly) {
    OpenModule module(sdts_test::bytesOf(sdts_test::makeCellDDR()), nullptr);
    EXPECT_EQ(module.reader.getSchema().size(), 2u);
    sio_8211ForwardIterator it = module.reader.begin();
    EXPECT_FALSE(it);
    sc_Record record;
    // The record starts with one field so that the check below can tell a record emptied by get
    // from one that was never touched.
    record.emplace_back();
    EXPECT_FALSE(it.get(record));
    EXPECT_TRUE(record.empty());
    EXPECT_FALSE(module.in.bad());
}

// Without a readable descriptive record there is no schema to decode by, so opening sets the fail
// state and the walk yields nothing, not even one failed record.
TEST(Iteration, UnreadableDescriptiveRecordGivesNoRecords) {
    std::ostringstream os(std::ios::out | std::ios::binary);
    sdts_test::writeCellModule(os, 2, 2, cellValue);
    const std::string good = os.str();
    std::string badLeader = good;
    // Byte 5 is the first one after the five-digit record length, so the length stays readable and
    // the leader is rejected for its other content.
    badLeader[5] = 'x';
    // The three inputs stop the reader at different points: no bytes at all, 30 bytes, which end
    // after the 24-byte leader, and a full-length module with a damaged leader.
    for (const std::string& bytes : {std::string(), good.substr(0, 30), badLeader}) {
        OpenModule module(bytes, nullptr);
        EXPECT_TRUE(module.in.fail());
        EXPECT_TRUE(module.reader.getSchema().empty());
        EXPECT_TRUE(module.readAll().empty());
    }
}

namespace {

// Describes a module with a single field. Its name is built from the tag, so tests can check that
// decoded fields take name and mnemonic from the description.
sio_8211DDR rowColDDR(const std::string& tag, const std::string& labels,
                      const std::string& formats) {
    return sio_8211ModuleDDR("T", {{tag, "Name of " + tag, labels, formats}});
}

}  // namespace

// The format controls describe one repetition, and the data decides how many there are. Two I(6)
// subfields take 12 bytes, so 36 bytes make three fields of two subfields each.
TEST(Decoding, RepetitionsFollowTheFieldLength) {
    struct Case {
        const char* what;
        std::string labels, formats, data;
        std::vector<std::vector<std::string>> expected;  // per repetition, per subfield
    };
    // The unit terminator, which ends a variable-length subfield when another one follows.
    const std::string UT = "\x1F";
    // oneFieldRecord appends a field terminator to each data string, so the second case ends in
    // two and still must not gain a fourth repetition. In the case that runs past the end, 14
    // digits give 1 and 2, then the two left over read as 0 and the last subfield is null. A field
    // without labels or formats gives one field with no subfields.
    const Case cases[] = {
        {"fixed 36 bytes",
         "ROW!COL",
         "(2I(6))",
         "000001000002000003000004000005000006",
         {{"1", "2"}, {"3", "4"}, {"5", "6"}}},
        {"fixed 36 bytes and a terminator",
         "ROW!COL",
         "(2I(6))",
         "000001000002000003000004000005000006\x1E",
         {{"1", "2"}, {"3", "4"}, {"5", "6"}}},
        {"variable pairs",
         "A!B",
         "(A,A)",
         "a1" + UT + "b1" + UT + "a2" + UT + "b2",
         {{"a1", "b1"}, {"a2", "b2"}}},
        {"variable, trailing empty subfield", "A!B", "(A,A)", "a1" + UT, {{"a1", "(null)"}}},
        {"fixed past the end",
         "ROW!COL",
         "(2I(6))",
         "00000100000200",
         {{"1", "2"}, {"0", "(null)"}}},
        {"elementary field", "", "", "abc", {{}}},
    };
    for (const Case& c : cases) {
        OpenModule module(
            moduleBytes(rowColDDR("PAIR", c.labels, c.formats), {oneFieldRecord("PAIR", c.data)}),
            nullptr);
        std::vector<bool> results;
        const std::vector<sc_Record> records = module.readAll(&results);
        ASSERT_EQ(records.size(), 1u) << c.what;
        EXPECT_TRUE(results[0]) << c.what;
        const sc_Record& r = records[0];
        ASSERT_EQ(r.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i].getMnemonic(), "PAIR") << c.what;
            EXPECT_EQ(r[i].getName(), "Name of PAIR") << c.what;
            ASSERT_EQ(r[i].size(), c.expected[i].size()) << c.what;
            for (std::size_t k = 0; k < r[i].size(); ++k) {
                const sc_Subfield& s = r[i][k];
                std::string got = "(null)";
                int32_t n = 0;
                // Three outcomes meet here. Text is already in got after getA; a subfield that is
                // neither text nor integer leaves the "(null)" marker in place; only an integer
                // reaches the else branch, where 000001 becomes "1".
                if (s.getA(got) || !s.getI(n)) {
                } else {
                    got = std::to_string(n);
                }
                EXPECT_EQ(got, c.expected[i][k]) << c.what << " repetition " << i;
            }
        }
    }
}

// For ATTP and ATTS the label goes into the subfield's name, for other tags into its mnemonic. The
// other property is not written, so a reused subfield keeps its old one.
TEST(Decoding, AttributeFieldsNameTheirSubfields) {
    for (const char* tag : {"ATTP", "ATTS", "ATTR"}) {
        // strcmp returns 0 on equality, so this is true for ATTP and ATTS and false for ATTR, the
        // near miss that must be treated as an ordinary field.
        const bool attribute = std::strcmp(tag, "ATTR") != 0;
        OpenModule module(
            moduleBytes(rowColDDR(tag, "A!B", "(A(2),A(2))"), {oneFieldRecord(tag, "xxyy")}),
            nullptr);
        sio_8211ForwardIterator it(module.reader);
        sc_Record record;
        record.emplace_back();
        // One subfield exists before get and the second is created by it. Comparing the two
        // separates what get writes from what it leaves alone.
        record[0].emplace_back("oldname", "oldmnem");
        ASSERT_TRUE(it.get(record));
        ASSERT_EQ(record.size(), 1u);
        ASSERT_EQ(record[0].size(), 2u);
        const sc_Subfield& reused = record[0][0];
        const sc_Subfield& fresh = record[0][1];
        if (attribute) {
            // With ATTP the reused subfield ends up as name "A" with mnemonic "oldmnem", while the
            // new one has name "B" and an empty mnemonic.
            EXPECT_EQ(reused.getName(), "A") << tag;
            EXPECT_EQ(reused.getMnemonic(), "oldmnem") << tag;
            EXPECT_EQ(fresh.getName(), "B") << tag;
            EXPECT_EQ(fresh.getMnemonic(), "") << tag;
        } else {
            EXPECT_EQ(reused.getName(), "oldname") << tag;
            EXPECT_EQ(reused.getMnemonic(), "A") << tag;
            EXPECT_EQ(fresh.getMnemonic(), "B") << tag;
        }
    }
}

// One sc_Record serves all three reads with 5, 3 and then 4 cells. Surplus fields must go when a
// record is shorter, and new ones must appear when it is longer.
TEST(Decoding, RecordShrinksAndGrowsInPlace) {
    const sio_8211ConverterDictionary dictionary = elevationBI16();
    const auto cvls = [](int n) {
        std::string data;
        // Each cell is two bytes, high byte first. The explicit length of 2 is needed because the
        // first byte is zero and would otherwise end the string at once.
        for (int i = 0; i < n; ++i)
            data += std::string("\x00\x05", 2);
        // The record has no CELL field although the module describes one, so the number of decoded
        // fields equals n.
        return oneFieldRecord("CVLS", data);
    };
    OpenModule module(moduleBytes(sdts_test::makeCellDDR(), {cvls(5), cvls(3), cvls(4)}),
                      &dictionary);
    sio_8211ForwardIterator it(module.reader);
    sc_Record record;
    const std::size_t expected[] = {5, 3, 4};
    for (std::size_t n : expected) {
        ASSERT_TRUE(it);
        ASSERT_TRUE(it.get(record));
        EXPECT_EQ(record.size(), n);
        ++it;
    }
    EXPECT_FALSE(it);
}

// Fixed subfields follow each other without separators, so each must be written at exactly the
// width its format gives: 4, 6 and 10 characters, then the variable note, then 4 and 8 bytes of
// binary data.
TEST(Decoding, MultiTypeRoundTrip) {
    // Character subfields fixed and variable, binary integers and doubles, encoded with the
    // converters' own write side.
    const sio_8211ConverterDictionary dictionary = {{"X", &bi32}, {"Z", &bfp64}};
    // Only the two binary labels are in the dictionary; the character subfields are decoded
    // without an entry there.
    const sio_8211DDR ddr = sio_8211ModuleDDR(
        "T", {{"MIXD", "Mixed", "NAME!COUNT!RATIO!NOTE!X!Z", "(A(4),I(6),R(10),A,B(32),B(64))"}});
    struct Row {
        std::string name;
        int32_t count;
        double ratio;
        std::string note;
        int32_t x;
        double z;
    };
    // The second row covers the awkward values: an empty note, a negative ratio and a double with
    // no exact decimal form.
    const Row rows[] = {{"ABCD", 42, 1.5, "first note", -2000000000, 6.02214076e23},
                        {"WXYZ", 7, -0.25, "", 123456, -1.0 / 3.0}};
    const sio_8211Converter_A a;
    const sio_8211Converter_I i;
    const sio_8211Converter_R r;
    std::vector<sio_8211DR> records;
    for (const Row& row : rows) {
        // One subfield and one buffer serve the whole row. Each set call replaces the value and
        // each add call appends, so the order of these steps is the order of the bytes in the
        // field.
        sc_Subfield s;
        sio_Buffer b;
        s.setA(row.name);
        a.addFixedSubfield(s, 4, b);
        s.setI(row.count);
        i.addFixedSubfield(s, 6, b);
        s.setR(row.ratio);
        r.addFixedSubfield(s, 10, b);
        s.setA(row.note);
        a.addSubfield(s, b);
        // The note has no fixed width, so this terminator tells the reader where X begins. An
        // empty note is just this one byte.
        b.addData('\x1F');
        s.setBI32(row.x);
        bi32.addSubfield(s, b);
        s.setBFP64(row.z);
        bfp64.addSubfield(s, b);
        b.addData('\x1E');
        sio_8211DR dr;
        // The buffer already ends in its field terminator. No 0001 field is added, and the record
        // still decodes to one MIXD field.
        dr.addField("MIXD", b);
        records.push_back(dr);
    }
    OpenModule module(moduleBytes(ddr, records), &dictionary);
    const std::vector<sc_Record> decoded = module.readAll();
    ASSERT_EQ(decoded.size(), 2u);
    for (std::size_t n = 0; n < 2; ++n) {
        ASSERT_EQ(decoded[n].size(), 1u);
        const sc_Field& f = decoded[n][0];
        ASSERT_EQ(f.size(), 6u);
        std::string text;
        int32_t number = 0;
        double real = 0;
        EXPECT_TRUE(f[0].getA(text));
        EXPECT_EQ(text, rows[n].name);
        EXPECT_TRUE(f[1].getI(number));
        EXPECT_EQ(number, rows[n].count);
        EXPECT_TRUE(f[2].getR(real));
        // The ratio passes through decimal text, so a few units in the last place are allowed. The
        // binary double below must come back bit for bit and is compared exactly.
        EXPECT_DOUBLE_EQ(real, rows[n].ratio);
        if (rows[n].note.empty()) {
            // An empty variable subfield reads back as null, not as an empty string, so the
            // difference between the two does not survive a round trip.
            EXPECT_TRUE(f[3].getValue().null());
        } else {
            EXPECT_TRUE(f[3].getA(text));
            EXPECT_EQ(text, rows[n].note);
        }
        EXPECT_TRUE(f[4].getBI32(number));
        EXPECT_EQ(number, rows[n].x);
        EXPECT_TRUE(f[5].getBFP64(real));
        EXPECT_EQ(real, rows[n].z);
    }
}

// Reading a record and decoding it are separate steps: the iterator is valid at first, and only
// get finds that B cannot be converted. It then sets the bad state, which ends the walk at the
// next increment.
TEST(Decoding, SubfieldWithoutConverterEndsTheIteration) {
    struct Case {
        const char* what;
        std::string formats;
        const sio_8211ConverterDictionary* dictionary;
    };
    const sio_8211ConverterDictionary other = {{"OTHER", &bi16}};
    const Case cases[] = {
        {"binary label not in the dictionary", "(A(2),B(16))", &other},
        {"no dictionary", "(A(2),B(16))", nullptr},
        {"bit string", "(A(2),C(2))", nullptr},
    };
    for (const Case& c : cases) {
        // A second, well-formed record follows, so a done iterator after the increment is due to
        // the error and not to the end of the data.
        OpenModule module(moduleBytes(rowColDDR("PAIR", "A!B", c.formats),
                                      {oneFieldRecord("PAIR", "xy\x01\x02"),
                                       oneFieldRecord("PAIR", "zz\x01\x02", 2)}),
                          c.dictionary);
        sio_8211ForwardIterator it(module.reader);
        sc_Record record;
        // Three fields are prepared, more than the data would fill, to show how far get went
        // before it gave up.
        record.resize(3);
        record[2].setMnemonic("kept");
        ASSERT_TRUE(it) << c.what;
        EXPECT_FALSE(it.get(record)) << c.what;
        EXPECT_TRUE(module.in.bad()) << c.what;
        // On failure get returns before it removes surplus fields, so the record is a mix: "xy" is
        // decoded, B has its mnemonic but no usable value, and field 2 is untouched. Callers must
        // not use a record after get returns false.
        ASSERT_EQ(record.size(), 3u) << c.what << ": not trimmed";
        ASSERT_GE(record[0].size(), 2u) << c.what;
        EXPECT_EQ(textOf(record[0][0]), "xy") << c.what;
        EXPECT_EQ(record[0][1].getMnemonic(), "B") << c.what;
        EXPECT_EQ(record[2].getMnemonic(), "kept") << c.what;
        ++it;
        EXPECT_TRUE(it.done()) << c.what;
    }
}

// A binary subfield must supply as many bytes as its converter needs; otherwise get fails and sets
// the bad state.
TEST(Decoding, BinarySubfieldThatTheDataCannotHold) {
    // An odd byte count for BI16 cells, and a width below the converter's size.
    const sio_8211ConverterDictionary dictionary = elevationBI16();
    struct Case {
        const char* what;
        std::string formats, data;
    };
    // Five bytes are two cells and a half. The field terminator that follows must not pass as the
    // low byte of a third cell. The other two widths give one byte and less than one byte where
    // the converter needs two. The lengths are explicit because the data contains zero bytes.
    const Case cases[] = {
        {"half a cell at the end", "(B(16))", std::string("\x00\x01\x00\x02\x00", 5)},
        {"width of 8 bits for a 16-bit converter", "(B(8))", std::string("\x00\x01", 2)},
        {"width below one byte", "(B(4))", std::string("\x00\x01", 2)},
    };
    for (const Case& c : cases) {
        OpenModule module(moduleBytes(rowColDDR("CVLS", "ELEVATION", c.formats),
                                      {oneFieldRecord("CVLS", c.data)}),
                          &dictionary);
        sio_8211ForwardIterator it(module.reader);
        sc_Record record;
        EXPECT_FALSE(it.get(record)) << c.what;
        EXPECT_TRUE(module.in.bad()) << c.what;
        ++it;
        EXPECT_TRUE(it.done()) << c.what;
    }
}

namespace {

// A module whose data records are written by hand after a generated descriptive record.
std::string withRecords(const std::string& records) {
    return sdts_test::bytesOf(rowColDDR("PAIR", "A!B", "(A(2),A(2))")) + records;
}

// A data record of sizes 2 (length), 2 (position), 4 (tag), entries in the order given.
std::string handRecord(const std::vector<std::string>& entries, const std::string& fieldArea,
                       char id = 'D') {
    std::string directory;
    for (const std::string& e : entries)
        directory += e;
    directory += '\x1E';
    char leader[32];
    // The leader is 24 bytes and the directory includes its terminator. One entry with "aabb\x1E"
    // gives a 9-byte directory, so the field area starts at 24 + 9 = 33 and the record length is
    // 38.
    std::snprintf(leader, sizeof leader, "%05d %c 1   %05d   2204",
                  static_cast<int>(24 + directory.size() + fieldArea.size()), id,
                  static_cast<int>(24 + directory.size()));
    return leader + directory + fieldArea;
}

}  // namespace

TEST(Decoding, NextRecordFollowsTheLastListedField) {
    // PAIR is listed last but lies first: the next record is sought right after it, inside
    // this record, where no valid leader stands.
    const std::string first = handRecord({"00010805", "PAIR0500"}, std::string("aabb\x1E") +
                                                                       "0000001\x1E"
                                                                       "tail");
    OpenModule module(withRecords(first + handRecord({"PAIR0500"}, "ccdd\x1E")), nullptr);
    std::vector<bool> results;
    const std::vector<sc_Record> records = module.readAll(&results);
    // The failed read still counts as one step of the walk, so the caller sees it as a false
    // result with an empty record.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(results[0]);
    ASSERT_EQ(records[0].size(), 1u);
    EXPECT_EQ(textOf(records[0][0][1]), "bb");
    EXPECT_FALSE(results[1]);
    EXPECT_TRUE(records[1].empty());
    EXPECT_TRUE(module.in.fail());
}

// Identifier R makes the first leader and directory apply to what follows, so each later record is
// just 5 bytes of field area, and the walk ends cleanly when none are left.
TEST(Decoding, ReuseModeReadsBareFieldAreas) {
    const std::string first = handRecord({"PAIR0500"}, "aabb\x1E", 'R');
    OpenModule module(withRecords(first + "ccdd\x1E"
                                          "eeff\x1E"),
                      nullptr);
    const std::vector<sc_Record> records = module.readAll();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(textOf(records[2][0][0]), "ee");
    EXPECT_TRUE(module.in.eof());
    EXPECT_FALSE(module.in.bad());
}

TEST(Decoding, BrokenDataRecordsEndTheIteration) {
    const std::string good = handRecord({"PAIR0500"}, "aabb\x1E");
    struct Case {
        const char* what;
        std::string second;
        // Whether the bad state is expected as well. All cases set fail; only the invalid leader
        // and the missing field terminator also set bad, while truncation and impossible lengths
        // or positions do not.
        bool bad;
    };
    std::string badLeader = good;
    badLeader[6] = 'Q';
    // Each case breaks the second record at one stage: 10 of 24 leader bytes, 4 bytes into the
    // directory, then the field itself. "PAIR-100" reads as length -1 at position 0, and
    // "PAIR05-1" as length 5 at position -1.
    const Case cases[] = {
        {"short leader", good.substr(0, 10), false},
        {"invalid leader", badLeader, true},
        {"short directory", good.substr(0, 28), false},
        {"field without terminator", good.substr(0, good.size() - 1) + "x", true},
        {"field past the end", good.substr(0, good.size() - 2), false},
        {"length past the end", handRecord({"PAIR9900"}, "aabb\x1E"), false},
        {"length 0", handRecord({"PAIR0000"}, "aabb\x1E"), false},
        {"negative length", handRecord({"PAIR-100"}, "aabb\x1E"), false},
        {"negative position", handRecord({"PAIR05-1"}, "aabb\x1E"), false},
        {"truncated reuse record", "", false},
    };
    for (const Case& c : cases) {
        std::string bytes = withRecords(good + c.second);
        // An empty second record marks the reuse case, which needs a different first record too:
        // identifier R, followed by only 2 of the 5 bytes of the next field area.
        if (c.second.empty()) {
            bytes = withRecords(handRecord({"PAIR0500"}, "aabb\x1E", 'R') + "cc");
        }
        OpenModule module(bytes, nullptr);
        std::vector<bool> results;
        const std::vector<sc_Record> records = module.readAll(&results);
        // The intact first record must be delivered, and the broken one must appear exactly once
        // before the walk stops.
        ASSERT_EQ(records.size(), 2u) << c.what;
        EXPECT_TRUE(results[0]) << c.what;
        EXPECT_FALSE(results[1]) << c.what;
        EXPECT_TRUE(records[1].empty()) << c.what << ": nothing of a broken record";
        EXPECT_TRUE(module.in.fail()) << c.what;
        EXPECT_EQ(module.in.bad(), c.bad) << c.what;
    }
}
