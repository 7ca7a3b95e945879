// The cell reader templates: conversions, void values, row blocks, errors, and the bounds
// they keep.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "SdtsTestSupport.h"
#include "common/RealData.h"
#include "sdts/T_ReadFromSDTS.h"
#include "sdts/writer/TransferWriter.h"

namespace fs = std::filesystem;
using sdts::CellFormat;
using sdts_test::Header;
using sdts_test::Transfer;
using sdts_test::wide;

namespace {

// One cell of `value` written in `format`, read back as T by the data reader.
template <class T>
T readOne(CellFormat format, double value) {
    // Writes a one-cell transfer and reads it back through the whole path, so the result includes
    // the file format's own rounding as well as the conversion to T.
    Transfer t;
    t.params.format = format;
    // Voids are compared in T, so 77 must also differ from the low byte of each value tested.
    // Otherwise a correct conversion would be replaced by the no-value, which is 0 here.
    t.params.voidValues[0] = t.params.voidValues[1] = 77;  // no test value
    t.write(1, 1, [&](int32_t, int32_t) { return value; });
    const T voids[2] = {T(77), T(77)};
    std::vector<T> grd(1);
    // The last argument is the array's capacity in cells, one here.
    T_ReadDataFromSDTS<T>(t.pathAndBase().c_str(), voids, grd.data(), T(0), grd.size());
    return grd[0];
}

// Reads the whole grid into an array of exactly as many cells as were written. Taking the voids as
// a reference to an array lets the compiler insist on exactly two values.
template <class T>
std::vector<T> readAll(const Transfer& t, const T (&voids)[2], T noValue) {
    std::vector<T> grd(t.cells.size());
    T_ReadDataFromSDTS<T>(t.pathAndBase().c_str(), voids, grd.data(), noValue, grd.size());
    return grd;
}

}  // namespace

TEST(CellConversion, TableOfValues) {
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    // The expected value of one cell for each target type. asFloat is kept as a double and
    // narrowed at the comparison; the three integer columns are ints, to which the bytes and
    // shorts read back are promoted.
    struct Case {
        CellFormat format;
        double value;
        double asFloat, asDouble;
        int asByte, asInt, asShort;
    };
    // Reals lose their fraction towards zero and are held to the 32-bit range; byte and short then
    // take the low bits of that integer. 70000.9 becomes 70000, or 0x11170, whose low 16 bits are
    // 4464 and low 8 bits 112. 1e10 becomes INT32_MAX, whose low bits read as -1 and 255. BUI32
    // cells are not held to the signed range but keep their bits, so 4294967295 reads as the int
    // -1.
    const Case cases[] = {
        {CellFormat::BI16, -2, -2, -2, 254, -2, -2},
        {CellFormat::BI16, 300, 300, 300, 44, 300, 300},
        {CellFormat::BI32, 70000, 70000, 70000, 112, 70000, 4464},
        {CellFormat::BI32, 16777217, 16777216, 16777217, 1, 16777217, 1},  // nearest float
        {CellFormat::BI32, -2147483648.0, -2147483648.0, -2147483648.0, 0, INT32_MIN, 0},
        {CellFormat::BUI8, 255, 255, 255, 255, 255, 255},
        {CellFormat::BFP32, 12.7, 12.7f, double(12.7f), 12, 12, 12},
        {CellFormat::BFP32, -12.7, -12.7f, double(-12.7f), 244, -12, -12},
        {CellFormat::BFP64, 70000.9, float(70000.9), 70000.9, 112, 70000, 4464},
        {CellFormat::BFP64, -0.5, -0.5, -0.5, 0, 0, 0},
        // Beyond the 32-bit range: saturated first, then the low bits.
        {CellFormat::BFP64, 1e10, 1e10f, 1e10, 255, INT32_MAX, -1},
        {CellFormat::BFP64, -1e10, -1e10f, -1e10, 0, INT32_MIN, 0},
        {CellFormat::BFP32, 3e9, 3e9f, double(3e9f), 255, INT32_MAX, -1},
        // The formats the header does not report convert like their neighbours.
        {CellFormat::BI8, -1, -1, -1, 255, -1, -1},
        {CellFormat::BI8, -128, -128, -128, 128, -128, -128},
        {CellFormat::BI24, -8388608, -8388608, -8388608, 0, -8388608, 0},
        {CellFormat::BI24, 8388607, 8388607, 8388607, 255, 8388607, -1},
        {CellFormat::BUI16, 65535, 65535, 65535, 255, 65535, -1},
        {CellFormat::BUI24, 16777215, 16777215, 16777215, 255, 16777215, -1},
        {CellFormat::BUI32, 4294967295.0, 4294967296.0f, 4294967295.0, 255, -1, -1},
        {CellFormat::BUI32, 2147483648.0, 2147483648.0f, 2147483648.0, 0, INT32_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(sdts::CellFormatName(c.format)) + " " + std::to_string(c.value));
        // Exact comparisons throughout: a second rounding on the way, or a value taken through
        // float on its way to double, would show as a difference.
        EXPECT_EQ(readOne<float>(c.format, c.value), static_cast<float>(c.asFloat));
        EXPECT_EQ(readOne<double>(c.format, c.value), c.asDouble);
        EXPECT_EQ(readOne<unsigned char>(c.format, c.value), c.asByte);
        EXPECT_EQ(readOne<int>(c.format, c.value), c.asInt);
        EXPECT_EQ(readOne<short>(c.format, c.value), c.asShort);
    }
    // NaN cells: 0 for the integer types; a double beyond the float range: infinity.
    EXPECT_TRUE(std::isnan(readOne<float>(CellFormat::BFP64, kNaN)));
    // Converting a NaN to an integer is undefined in C++, so the readers have to settle on a
    // value, and this pins it to 0.
    EXPECT_EQ(readOne<int>(CellFormat::BFP64, kNaN), 0);
    EXPECT_EQ(readOne<short>(CellFormat::BFP32, kNaN), 0);
    EXPECT_EQ(readOne<unsigned char>(CellFormat::BFP64, kNaN), 0);
    EXPECT_EQ(readOne<float>(CellFormat::BFP64, 1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(readOne<float>(CellFormat::BFP64, -1e300), -std::numeric_limits<float>::infinity());
}

TEST(CellReaders, VoidCellsBecomeNoValue) {
    Transfer t;
    // The first two cells are the two void values and the others are 20 and 30, so that each void
    // can be told apart in the result.
    t.write(4, 1, [](int32_t, int32_t c) { return c == 0 ? -32767 : c == 1 ? -32766 : 10.0 * c; });
    const float voids[2] = {-32767, -32766};
    EXPECT_EQ(readAll<float>(t, voids, -99999.0f), (std::vector<float>{-99999, -99999, 20, 30}));
    // Only the second void value given: its cell alone is replaced.
    const float second[2] = {std::numeric_limits<float>::quiet_NaN(), -32766};
    // A NaN equals nothing, itself included, so as a void value it switches its place off. The
    // first cell therefore keeps its -32767.
    EXPECT_EQ(readAll<float>(t, second, -99999.0f), (std::vector<float>{-32767, -99999, 20, 30}));
    // Compared in T: for unsigned char -32767 and -32766 keep their low bits, 1 and 2.
    const unsigned char byteVoids[2] = {1, 2};
    // -32767 is 0x8001 and -32766 is 0x8002, so as bytes they are 1 and 2 and match the voids
    // given. A void must thus be passed as it looks after conversion to T.
    EXPECT_EQ(readAll<unsigned char>(t, byteVoids, 0), (std::vector<unsigned char>{0, 0, 20, 30}));
}

TEST(CellReaders, RowBlocksEqualTheWholeRead) {
    Transfer t;
    t.params.reuseLeader = false;
    // The values run from -100 to 399, so none of them is a void and each difference comes from
    // reading the wrong row.
    t.write(3, 300, [](int32_t r, int32_t c) { return (r * 7 + c * 3) % 500 - 100.0; });
    const float voids[2] = {-32767, -32766};
    const std::vector<float> whole = readAll<float>(t, voids, -99999.0f);
    // First and last row, both included. The first three ranges cover the grid in blocks, the
    // third with just 44 rows. Row 5 after row 299 goes backwards, which works because each call
    // takes its range afresh and keeps no position from the one before.
    for (const auto& [first, last] : std::vector<std::pair<int32_t, int32_t>>{
             {0, 127}, {128, 255}, {256, 299}, {5, 5}, {299, 299}}) {
        SCOPED_TRACE(first);
        // Exactly the size of the block: rows 256 to 299 make 44 rows of 3 cells, 132 in all.
        std::vector<float> block(static_cast<std::size_t>(last - first + 1) * 3);
        T_ReadRowFromSDTS<float>(t.pathAndBase().c_str(), voids, block.data(), -99999.0f, first,
                                 last, block.size());
        EXPECT_EQ(block,
                  std::vector<float>(whole.begin() + first * 3, whole.begin() + (last + 1) * 3));
    }
    // RowEnd before RowBeg reads nothing.
    std::vector<float> untouched(3, 42.0f);
    // The range 10 to 9 is empty, and the buffer keeps its 42s: not even the no-value is written
    // into it.
    T_ReadRowFromSDTS<float>(t.pathAndBase().c_str(), voids, untouched.data(), 0.0f, 10, 9, 3);
    EXPECT_EQ(untouched, std::vector<float>(3, 42.0f));
}

TEST(CellReaders, RealTransferInBlocksOf128Rows) {
    REQUIRE_REAL_TRANSFER();
    Header h;
    ASSERT_EQ(h.read(sdts_test::realModule("CEL0")), 0);
    const std::size_t width = static_cast<std::size_t>(h.width);
    // The header gives the voids as doubles, while the reader compares in float, so they are
    // converted first.
    const float voids[2] = {static_cast<float>(h.voids[0]), static_cast<float>(h.voids[1])};
    const float noValue = -99999.0f;
    std::vector<float> whole(width * h.height);
    T_ReadDataFromSDTS<float>(h.pathAndBase.data(), voids, whole.data(), noValue, whole.size());

    // The non-void cells span the range DDOM gives.
    float lo = std::numeric_limits<float>::max(), hi = -lo;
    // Voids are counted apart and left out of the range, as the no-value of -99999 would otherwise
    // become the minimum.
    std::size_t voidCells = 0;
    for (float v : whole) {
        if (v == noValue) {
            ++voidCells;
            continue;
        }
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, 1520.0f);
    EXPECT_EQ(hi, 1826.0f);
    // Shows that the transfer does contain voids, so that the range above was found with some of
    // them left out.
    EXPECT_GT(voidCells, 0u);

    // Sized for a full block and used again without clearing. A shorter last block leaves old
    // cells behind its own, so the comparison below stops after n.
    std::vector<float> block(width * 128);
    for (int32_t first = 0; first < h.height; first += 128) {
        // The last row is included, hence first + 127 for 128 rows, and it is held to the grid's
        // final row because asking beyond that is an error.
        const int32_t last = std::min(first + 127, h.height - 1);
        T_ReadRowFromSDTS<float>(h.pathAndBase.data(), voids, block.data(), noValue, first, last,
                                 block.size());
        // The cells of this block. The matching part of the whole read starts at width * first.
        const std::size_t n = width * (last - first + 1);
        EXPECT_TRUE(std::equal(block.begin(), block.begin() + n, whole.begin() + width * first))
            << "rows " << first << " to " << last;
    }
}

// Failures of the readers, made by damaged transfers.
TEST(CellReaders, ErrorsAsTable) {
    // One damage to the transfer and the failure that both the whole read and the row read must
    // give for it.
    struct Case {
        const char* what;
        std::function<void(sdts::TransferParams&)> damage;
        sio_Exception::exception_type type;
        const char* message;
    };
    // The texts tell the modules apart: a missing cell module gives "Can't open file", a missing
    // dictionary "Couldn't open file", both with the type cannot_open.
    const Case cases[] = {
        {"FMT not text",
         [](auto& s) {
             s.subfieldTypes = {{"FMT", 'I'}};
         },
         sio_Exception::read_error, "Error during reading data"},
        {"character format",
         [](auto& s) {
             s.subfieldTexts = {{"FMT", "A"}};
         },
         sio_Exception::unknown_format, "Unknown elevation format "},
        {"format checked before the cell module is opened",
         [](auto& s) {
             // Two damages at once, and the failure reported shows which is met first. Were the
             // cell module opened before the format is checked, this would be cannot_open.
             s.subfieldTexts = {{"FMT", "BI12"}};
             s.omitModules = {"CEL0"};
         },
         sio_Exception::unknown_format, "Unknown elevation format "},
        {"lower-case format",
         [](auto& s) {
             // Format names are matched with their case, so bi16 is as unknown as a made-up name.
             s.subfieldTexts = {{"FMT", "bi16"}};
         },
         sio_Exception::unknown_format, "Unknown elevation format "},
        {"no cell module", [](auto& s) { s.omitModules = {"CEL0"}; }, sio_Exception::cannot_open,
         "Can't open file "},
        {"no DDSH", [](auto& s) { s.omitModules = {"DDSH"}; }, sio_Exception::cannot_open,
         "Couldn't open file "},
        {"DDSH field renamed",
         [](auto& s) {
             s.fieldNames = {{"DDSH", "Data Dictionary"}};
         },
         sio_Exception::not_found, "Field Data Dictionary/Schema is not found in the file "},
        {"no FMT", [](auto& s) { s.droppedSubfields = {"FMT"}; }, sio_Exception::not_found,
         "Field Data Dictionary/Schema does not contain a subfield FMT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transfer t;
        // Applied before writing, since the parameters decide what is written.
        c.damage(t.params);
        sdts_test::writeSmallGrid(t);
        const short voids[2] = {-32767, -32766};
        // Filled with 5 as a marker, one for each of the 12 cells, to show below whether a failing
        // read wrote anything.
        std::vector<short> grd(12, 5);
        EXPECT_SIO_EXCEPTION(
            T_ReadDataFromSDTS<short>(t.pathAndBase().c_str(), voids, grd.data(), 0, grd.size()),
            c.type, c.message);
        // Rows 1 and 2 exist in an undamaged grid, so the failure comes from the damage and not
        // from the range.
        EXPECT_SIO_EXCEPTION(T_ReadRowFromSDTS<short>(t.pathAndBase().c_str(), voids, grd.data(), 0,
                                                      1, 2, grd.size()),
                             c.type, c.message);
        // These failures come before the first cell is decoded, so after both calls the array must
        // still hold its markers.
        EXPECT_EQ(grd, std::vector<short>(12, 5));
    }
}

TEST(CellReaders, RowsPastTheLastRecordAreAnError) {
    Transfer t;
    sdts_test::writeSmallGrid(t, 4, 3);  // cells 100 * row + col
    const int voids[2] = {-32767, -32766};
    const auto readRows = [&](int32_t first, int32_t last, std::vector<int>& grd) {
        T_ReadRowFromSDTS<int>(t.pathAndBase().c_str(), voids, grd.data(), -1, first, last,
                               grd.size());
    };
    {  // Rows 1 and 2 exist and stay written; row 3 does not.
        // Room for all three rows asked for, so the missing record is what fails and not the
        // capacity.
        std::vector<int> grd(12, 9);
        EXPECT_SIO_EXCEPTION(readRows(1, 3, grd), sio_Exception::read_error,
                             "Error during reading data");
        // Row 1 holds 100 to 103 and row 2 holds 200 to 203. The last four places keep their 9,
        // which shows that a failure neither undoes the rows before it nor fills the rest.
        EXPECT_EQ(grd, (std::vector<int>{100, 101, 102, 103, 200, 201, 202, 203, 9, 9, 9, 9}));
    }
    // The row just past the end, rows far beyond it, and negative starts. The range -1 to 0 fails
    // although row 0 exists, and writes nothing of it. INT32_MIN to INT32_MIN asks for one row, so
    // it is an error and not an empty range.
    for (const auto& [first, last] : std::vector<std::pair<int32_t, int32_t>>{
             {3, 3}, {2000000000, 2000000001}, {-1, 0}, {INT32_MIN, INT32_MIN}}) {
        SCOPED_TRACE(first);
        std::vector<int> grd(8, 9);
        EXPECT_SIO_EXCEPTION(readRows(first, last, grd), sio_Exception::read_error,
                             "Error during reading data");
        EXPECT_EQ(grd, std::vector<int>(8, 9));
    }
    {  // Asking for no row is no error, wherever it starts.
        std::vector<int> grd(4, 9);
        // The empty range is recognised before the position is judged: row 10 is past the end and
        // row -5 before the start, yet neither call fails.
        readRows(10, 2, grd);
        readRows(-5, -6, grd);
        EXPECT_EQ(grd, std::vector<int>(4, 9));
    }
}

TEST(CellReaders, CapacityBoundsTheWrites) {
    // LDEF says 3 columns, the cell records hold 5 cells each.
    Transfer t;
    // Changes just the text of the column count. The cell records keep the 5 cells per row written
    // below, so header and records disagree.
    t.params.subfieldTexts = {{"NCOL", "3"}};
    sdts_test::writeSmallGrid(t, 5, 4);
    Header h;
    ASSERT_EQ(h.read(t.file("CEL0")), 0);
    ASSERT_EQ(h.width, 3);
    const float voids[2] = {-32767, -32766};
    // Sized from the header, as a caller would do it: 2 rows of 3 make 6 cells, while the two
    // records hold 10.
    std::vector<float> grd(static_cast<std::size_t>(h.width) * 2);  // a block of two rows
    EXPECT_SIO_EXCEPTION(
        T_ReadRowFromSDTS<float>(h.pathAndBase.data(), voids, grd.data(), 0.0f, 0, 1, grd.size()),
        sio_Exception::read_error, "Error during reading data");
    // What fitted was written, in record order.
    EXPECT_EQ(grd, (std::vector<float>{0, 1, 2, 3, 4, 100}));

    // One cell less than the 20 that the four records hold, so the failure comes at the very last
    // cell.
    std::vector<double> all(19);
    const double dvoids[2] = {-32767, -32766};
    EXPECT_SIO_EXCEPTION(
        T_ReadDataFromSDTS<double>(h.pathAndBase.data(), dvoids, all.data(), 0.0, all.size()),
        sio_Exception::read_error, "Error during reading data");
    // With the twentieth place the same read succeeds. This puts the limit at exactly the number
    // of cells, with no spare place needed.
    all.push_back(0.0);
    T_ReadDataFromSDTS<double>(h.pathAndBase.data(), dvoids, all.data(), 0.0, all.size());
    // The last cell is row 3, column 4: 100 * 3 + 4.
    EXPECT_EQ(all.back(), 304.0);

    // Without an array nothing can be written; without a path no module is named.
    EXPECT_SIO_EXCEPTION(T_ReadDataFromSDTS<double>(h.pathAndBase.data(), dvoids, nullptr, 0.0),
                         sio_Exception::read_error, "Error during reading data");
    // The array is large enough for the grid, so the missing path alone is what fails.
    EXPECT_SIO_EXCEPTION(T_ReadDataFromSDTS<double>(nullptr, dvoids, all.data(), 0.0, all.size()),
                         sio_Exception::cannot_open, "Couldn't open file ");
}

TEST(CellReaders, TruncatedCellModuleIsAnError) {
    // Both record modes, since the reader must notice the early end whether or not the last record
    // has a leader of its own.
    for (const bool reuse : {true, false}) {
        SCOPED_TRACE(reuse);
        Transfer t;
        t.params.reuseLeader = reuse;
        sdts_test::writeSmallGrid(t, 4, 3);
        const auto cel0 = t.file("CEL0");
        fs::resize_file(cel0, fs::file_size(cel0) - 3);  // the last row loses its end
        const int voids[2] = {-32767, -32766};
        std::vector<int> grd(12, 9);
        EXPECT_SIO_EXCEPTION(
            T_ReadDataFromSDTS<int>(t.pathAndBase().c_str(), voids, grd.data(), 0, grd.size()),
            sio_Exception::read_error, "Error during reading data");
        // Index 4 is the first cell of row 1, as the rows are 4 cells wide.
        EXPECT_EQ(grd[4], 100);  // the complete rows were read
        // Puts the markers back, so that cells left from the whole read are not taken for results
        // of the row reads below.
        std::fill(grd.begin(), grd.end(), 9);
        EXPECT_SIO_EXCEPTION(
            T_ReadRowFromSDTS<int>(t.pathAndBase().c_str(), voids, grd.data(), 0, 2, 2, grd.size()),
            sio_Exception::read_error, "Error during reading data");
        // The row before it still reads.
        T_ReadRowFromSDTS<int>(t.pathAndBase().c_str(), voids, grd.data(), 0, 1, 1, 4);
        // A block is written from the start of the array whatever its first row, so row 1 begins
        // at index 0. The cut in row 2 does not matter here, because the read ends before it.
        EXPECT_EQ(grd[0], 100);
    }
}

TEST(CellReaders, SeveralSubfieldsPerCellKeepTheLast) {
    // A hand-made cell module whose CVLS repetitions carry two values; three rows of two.
    Transfer t;
    // Gives the dictionary and the header modules for 2 columns and 3 rows. The cell module alone
    // is written anew below.
    sdts_test::writeSmallGrid(t, 2, 3);
    {
        // Each repetition of CVLS holds two 16-bit values here, so one cell takes 4 bytes and a
        // row of two cells takes 8.
        sdts::ModuleWriter w(
            t.file("CEL0"), "TESTCEL0.DDF",
            {{"CVLS", "Cell Values", "*ELEVATION!ELEVATION", "(2B(16))", '2', '6'}});
        for (int row = 0; row < 3; ++row) {
            std::string cells;
            // Two cells of two values each: row 0 is (0, 10) and (20, 30). The values stay below
            // 128, so the high byte is 0 and the low byte is the value itself.
            for (int v : {row, 10 + row, 20 + row, 30 + row}) {
                cells += static_cast<char>(0);
                cells += static_cast<char>(v);
            }
            w.writeRecord({{"CVLS", cells}});
        }
        w.close();
    }
    const int voids[2] = {-32767, -32766};
    // One place more than the capacity of 6 passed to the reader, to show that nothing is written
    // beyond it.
    std::vector<int> grd(7, -5);
    T_ReadDataFromSDTS<int>(t.pathAndBase().c_str(), voids, grd.data(), 0, 6);
    // The second value of each pair stays: 10 + row and 30 + row. The first ones take no place of
    // their own, or the 12 values of the module would not fit into 6 cells.
    EXPECT_EQ(grd, (std::vector<int>{10, 30, 11, 31, 12, 32, -5}));
}
