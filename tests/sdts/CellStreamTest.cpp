// The import's cell stream against the exported row reader as the import used it (blocks of
// 128 rows, one zeroed buffer, rows of the grid's width): the same cells, bit for bit, and
// the same failures; the details of its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "SdtsTestSupport.h"
#include "common/RealData.h"
#include "sdts/CellStream.h"
#include "sdts/NarrowToFloat.h"
#include "sdts/T_ReadFromSDTS.h"
#include "sdts/writer/TransferWriter.h"

namespace fs = std::filesystem;
using sdts::CellFormat;
using sdts_test::Header;
using sdts_test::Transfer;

namespace {

constexpr int32_t kBlockRows = 128;
// Stands in for void cells in both readers' output. The value is exact in float, so it can be
// compared with == and bit for bit.
constexpr float kNoValue = -99999.0f;

// What a whole read of the grid gave: its cells, or the failure's type and message.
struct Outcome {
    // While this is false, type and message hold no meaning and cells is the whole grid. A failure
    // replaces the struct with empty cells, so rows read before the failure do not count in the
    // comparison.
    bool failed = false;
    sio_Exception::exception_type type = sio_Exception::not_found;
    std::string message;
    std::vector<float> cells;
};

// Compares bytes because == would call two NaN cells different and would take -0.0 for 0.0. The
// empty case is answered first, so memcmp does not get the possibly null data pointer of an empty
// vector.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// Compares failure type and message, or cells, depending on how the row reader ended. ASSERT_EQ
// returns from this function alone, which must be void for it, so the caller carries on after a
// mismatch.
void expectSame(const Outcome& stream, const Outcome& rows) {
    ASSERT_EQ(stream.failed, rows.failed) << (stream.failed ? stream.message : rows.message);
    if (rows.failed) {
        EXPECT_EQ(stream.type, rows.type);
        EXPECT_EQ(stream.message, rows.message);
    } else {
        EXPECT_TRUE(sameBits(stream.cells, rows.cells));
    }
}

// The grid in blocks through T_ReadRowFromSDTS<float>, as the import read it: a row count
// other than the width fails as a read error.
Outcome readWithRowReader(const std::wstring& pathAndBase, int32_t width, int32_t height,
                          const float voids[2]) {
    Outcome out;
    // A grid lower than 128 rows gets a buffer of its own height. With height 0 the loop below
    // does not run, so a step of 0 does no harm.
    const int32_t blockRows = std::min(height, kBlockRows);
    // One buffer for the whole read, allocated and zeroed once. A shorter last block fills just
    // its front: for 130 rows the second block uses 2 of the 128 rows.
    std::vector<float> block(static_cast<std::size_t>(width) * blockRows, 0.0f);
    try {
        for (int32_t r = 0; r < height; r += blockRows) {
            // Row ranges are inclusive at both ends, so a block from r ends at r + n - 1. For 129
            // rows the calls ask for 0 to 127 and then 128 to 128.
            const int32_t n = std::min(height - r, blockRows);
            std::size_t written = 0;
            T_ReadRowFromSDTS<float>(pathAndBase.c_str(), voids, block.data(), kNoValue, r,
                                     r + n - 1, block.size(), &written);
            // The row reader does not know the grid's width, so rows that are too short show up
            // here. With 20 cells in a record and a width of 21, a block of 128 rows gives 2560
            // cells where 2688 are due.
            if (written != static_cast<std::size_t>(width) * n) {
                throw sio_Exception(sio_Exception::read_error, "Error during reading data");
            }
            out.cells.insert(out.cells.end(), block.begin(), block.begin() + written);
        }
    } catch (const sio_Exception& e) {
        // The brace assignment drops the cells gathered so far, so that a failure in a late block
        // equals a failure in the first one.
        out = {true, e.type, e.message, {}};
    }
    return out;
}

// The counterpart of readWithRowReader. One stream serves the whole grid and keeps its own
// position, so readRows gets a row count where the row reader gets a first and a last row.
Outcome readWithStream(const std::wstring& pathAndBase, int32_t width, int32_t height,
                       const float voids[2]) {
    Outcome out;
    const int32_t blockRows = std::min(height, kBlockRows);
    std::vector<float> block(static_cast<std::size_t>(width) * blockRows, 0.0f);
    try {
        // Built inside the try, so that a failure while opening counts as an outcome just like one
        // while reading.
        sdts::CellStream stream(pathAndBase, width, height);
        for (int32_t r = 0; r < height; r += blockRows) {
            const int32_t n = std::min(height - r, blockRows);
            stream.readRows(n, voids, kNoValue, block.data(), block.size());
            out.cells.insert(out.cells.end(), block.begin(),
                             block.begin() + static_cast<std::size_t>(width) * n);
        }
        // Reached after a read without failure. The position counts rows from 0, so after the last
        // block it must equal the height.
        EXPECT_EQ(stream.nextRow(), height);
    } catch (const sdts::CellReadError& e) {
        // The detail is the stream's own addition, with nothing in the row reader to compare it
        // to, so it is checked here for being present. An exception of another type is not caught
        // and fails the test.
        EXPECT_FALSE(e.detail().empty());
        out = {true, e.type, e.message, {}};
    }
    return out;
}

// Both paths on the transfer at `pathAndBase`, with the header's grid size and void values
// narrowed as the import narrows them.
// Returns the stream's outcome.
Outcome expectBothAgree(const std::wstring& pathAndBase, int32_t width, int32_t height,
                        const double voids[2]) {
    // The readers compare cells with the voids in float, so both get the same narrowed pair and a
    // difference in narrowing cannot pass for a difference in reading.
    const float narrowed[2] = {sdts::NarrowToFloat(voids[0]), sdts::NarrowToFloat(voids[1])};
    Outcome stream = readWithStream(pathAndBase, width, height, narrowed);
    expectSame(stream, readWithRowReader(pathAndBase, width, height, narrowed));
    return stream;
}

// Cells that cover a format's range, its voids, and for the real formats NaN, infinities
// and values beyond the float range.
double cellValue(CellFormat format, int32_t r, int32_t c) {
    // Mixes row and column so that voids and special values fall at changing columns. Row 2,
    // column 0 gives 14, and 14 % 11 is 3: void 0. Row 0, column 3 gives 39, and 39 % 17 is 5:
    // void 1. When both tests hold, void 0 wins.
    const int i = r * 7 + c * 13;
    const bool real = format == CellFormat::BFP32 || format == CellFormat::BFP64;
    if (i % 11 == 3) return -32767;  // void 0
    if (i % 17 == 5) return -32766;  // void 1
    if (real) {
        // The index steps with i / 5: row 1, column 1 gives i = 20 and so entry 4, the negative
        // zero. Row 0, column 0 gives entry 0, which makes a 1x1 grid of a real format a single
        // NaN. 1e39 lies beyond the largest float and 1e-40 is below the smallest normal one.
        const double specials[] = {std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity(),
                                   -1e300,
                                   1e39,
                                   -0.0,
                                   1.0 / 3.0,
                                   1e-40};
        if (i % 5 == 0) return specials[(i / 5) % 7];
        // Values with fractions between -400 and 968.63, most of which must be rounded on the way
        // to float.
        return (i % 1000) * 1.37 - 400.0;
    }
    return (static_cast<double>(i) * 2654435761.0) - 4294967296.0 * 1.5 + r;  // saturates too
}

}  // namespace

TEST(CellStream, SameCellsAsTheRowReaderForEveryFormatAndRecordMode) {
    const CellFormat formats[] = {CellFormat::BI8,   CellFormat::BI16,  CellFormat::BI24,
                                  CellFormat::BI32,  CellFormat::BUI8,  CellFormat::BUI16,
                                  CellFormat::BUI24, CellFormat::BUI32, CellFormat::BFP32,
                                  CellFormat::BFP64};
    // Width, then height, chosen around the block of 128 rows: 300 rows make blocks of 128, 128
    // and 44, 129 rows leave a last block of one row, and 256 rows end exactly on a block. The
    // others are a single cell and a single wide row.
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {1, 300}, {257, 1}, {37, 129}, {6, 256}};
    for (const CellFormat format : formats) {
        // In ISO 8211 an R leader lets the records after it go without a leader and directory of
        // their own, while with D each record carries them. The rows are therefore found in
        // different ways in the two modes.
        for (const bool reuse : {true, false}) {
            for (const auto& [width, height] : sizes) {
                SCOPED_TRACE(std::string(sdts::CellFormatName(format)) + (reuse ? " R " : " D ") +
                             std::to_string(width) + "x" + std::to_string(height));
                // Made anew for each combination, so no parameter of the previous one carries
                // over.
                Transfer t;
                t.params.format = format;
                t.params.reuseLeader = reuse;
                t.write(width, height,
                        [&](int32_t r, int32_t c) { return cellValue(format, r, c); });
                expectBothAgree(t.pathAndBase(), width, height, t.params.voidValues);
            }
        }
    }
}

TEST(CellStream, SameCellsAsTheRowReaderOnTheRealTransfer) {
    REQUIRE_REAL_TRANSFER();
    Header h;
    ASSERT_EQ(h.read(sdts_test::realModule("CEL0")), 0);
    // Success is asked for as well, because two equal failures would also count as agreement.
    EXPECT_FALSE(expectBothAgree(h.pathAndBase.data(), h.width, h.height, h.voids.data()).failed);
}

// A signalling NaN of a BFP32 cell comes out quiet, as through the value objects.
TEST(CellStream, SignallingNaNOfASingleIsQuietedAsByTheRowReader) {
    Transfer t;
    t.params.format = CellFormat::BFP32;
    // Writes the modules around the cells, with the dictionary declaring BFP32. The cell module is
    // then replaced by hand, so it has to come second.
    sdts_test::writeSmallGrid(t, 3, 1);
    {
        sdts::ModuleWriter w(t.file("CEL0"), "TESTCEL0.DDF",
                             {{"CVLS", "Cell Values", "*ELEVATION", "(B(32))", '2', '6'}});
        // Three big-endian singles. 7f800001 and ffa00005 have a full exponent and a clear top
        // fraction bit, which makes them signalling NaNs; quieting sets that bit and gives
        // 7fc00001 and ffe00005. 3fc00000 is 1.5. The length of 12 is given because the bytes
        // contain zeros.
        w.writeRecord(
            {{"CVLS", std::string("\x7f\x80\x00\x01\xff\xa0\x00\x05\x3f\xc0\x00\x00", 12)}});
        // Closed before the readers open the module, so that they find the finished file.
        w.close();
    }
    const double voids[2] = {-32767, -32766};
    expectBothAgree(t.pathAndBase(), 3, 1, voids);
}

// A transform reaches every valid cell, worked out in double and rounded once, and no void,
// in the usual layout (decoded from the bytes) and through the record reader alike.
TEST(CellStream, ATransformReachesEveryValidCellAndNoVoid) {
    // A factor and then an offset, applied in that order: 5000 becomes 5000 * 1200 / 3937 + 1.09,
    // about 1525.093.
    const sdts::CellTransform feetToMetresOnNavd{1200.0 / 3937.0, 1.09};
    for (const bool usual : {true, false}) {
        SCOPED_TRACE(usual ? "usual layout" : "through the record reader");
        Transfer t;
        // The void sits at row 1, column 2, which is index 1 * 5 + 2 = 7 in the flat arrays
        // checked below. The other cells run from 5000 to 5018, all exact in float.
        t.write(5, 3, [&](int32_t r, int32_t c) {
            return r == 1 && c == 2 ? t.params.voidValues[1] : 5000.0 + 7 * r + c;
        });
        if (!usual) {
            // A fixed binary field beside the cells: the stream decodes through the records.
            sdts::ModuleWriter w(t.file("CEL0"), "TESTCEL0.DDF",
                                 {{"SADR", "Spatial Address", "X!Y", "(2B(32))"},
                                  {"CVLS", "Cell Values", "*ELEVATION", "(B(16))", '2', '6'}});
            // Writes the same cells again from t.cells, so that both layouts are held to the same
            // expected values.
            for (int32_t r = 0; r < 3; ++r) {
                std::string cells;
                for (int32_t c = 0; c < 5; ++c) {
                    const int v = static_cast<int>(t.cells[static_cast<std::size_t>(r) * 5 + c]);
                    // High byte first: 5000 is 0x1388 and becomes 13 88, and the void -32766
                    // becomes 80 02.
                    cells += static_cast<char>((v >> 8) & 0xFF);
                    cells += static_cast<char>(v & 0xFF);
                }
                // The eight zero bytes fill the two 32-bit integers that the format of SADR
                // declares. The cells therefore no longer stand alone in the record.
                w.writeRecord({{"SADR", std::string(8, '\0')}, {"CVLS", cells}});
            }
            w.close();
        }
        const float voids[2] = {-32767.0f, -32766.0f};
        std::vector<float> plain(15), converted(15);
        // Each read builds its own stream, because a stream goes on from where its last read ended
        // and both reads must begin at row 0.
        sdts::CellStream(t.pathAndBase(), 5, 3)
            .readRows(3, voids, kNoValue, plain.data(), plain.size());
        sdts::CellStream(t.pathAndBase(), 5, 3)
            .readRows(3, voids, kNoValue, converted.data(), converted.size(), feetToMetresOnNavd);
        for (std::size_t i = 0; i < plain.size(); ++i) {
            // The void must come out as the no-value itself, not as the no-value scaled and
            // shifted.
            if (i == 7) {
                EXPECT_EQ(plain[i], kNoValue);
                EXPECT_EQ(converted[i], kNoValue);
                continue;
            }
            EXPECT_EQ(plain[i], static_cast<float>(t.cells[i])) << i;
            // An exact comparison: rounding the factor, the product or the sum to float on the way
            // could change the last bit.
            EXPECT_EQ(converted[i], static_cast<float>(t.cells[i] * (1200.0 / 3937.0) + 1.09)) << i;
        }
    }
}

// Damaged cell modules, made by the writer and by cutting or flipping the real one: both
// paths fail alike or give the same cells.
TEST(CellStream, DamagedCellModulesFailOrSucceedAsWithTheRowReader) {
    // The damage changes the parameters before the transfer is written, and the edit changes the
    // finished file. Either may be null; calling an empty std::function would throw, so both are
    // tested first.
    struct Case {
        const char* what;
        std::function<void(sdts::TransferParams&)> damage;
        int32_t width, height;                      // what the header claims
        std::function<void(const fs::path&)> edit;  // of the written CEL0
    };
    // Makes an edit that takes this many bytes off the end of a file. The count must not exceed
    // the file's size, as the subtraction is unsigned.
    const auto cut = [](std::uintmax_t bytes) {
        return [bytes](const fs::path& p) { fs::resize_file(p, fs::file_size(p) - bytes); };
    };
    // The transfer is written with 20 columns and 130 rows in each case, and the sizes here are
    // what the readers are told. With 140 rows the first block of 128 still succeeds, and the
    // second asks for 12 rows where 2 are left. With 100 rows a single block is read and 30
    // records stay unread.
    const Case cases[] = {
        {"rows missing", nullptr, 20, 140, nullptr},
        {"rows longer", nullptr, 19, 130, nullptr},
        {"rows shorter", nullptr, 21, 130, nullptr},
        {"unknown format",
         [](auto& s) {
             s.subfieldTexts = {{"FMT", "A"}};
         },
         20, 130, nullptr},
        {"no format", [](auto& s) { s.droppedSubfields = {"FMT"}; }, 20, 130, nullptr},
        {"no cell module", [](auto& s) { s.omitModules = {"CEL0"}; }, 20, 130, nullptr},
        {"no rows", [](auto& s) { s.emptyModules = {"CEL0"}; }, 20, 130, nullptr},
        {"last row cut", nullptr, 20, 130, cut(7)},
        {"last row loses its terminator", nullptr, 20, 130, cut(1)},
        {"extra rows are not read", nullptr, 20, 100, nullptr},
    };
    for (const bool reuse : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (reuse ? " R" : " D"));
            Transfer t;
            t.params.reuseLeader = reuse;
            if (c.damage) c.damage(t.params);
            t.write(20, 130, [](int32_t r, int32_t col) { return r * 3.0 + col; });
            if (c.edit) c.edit(t.file("CEL0"));
            expectBothAgree(t.pathAndBase(), c.width, c.height, t.params.voidValues);
        }
    }
}

TEST(CellStream, CutsAndFlipsOfTheRealCellModuleFailOrSucceedAsWithTheRowReader) {
    REQUIRE_REAL_TRANSFER();
    Header h;
    ASSERT_EQ(h.read(sdts_test::realModule("CEL0")), 0);
    // The undamaged bytes stay in memory and each variant is made from them, so damage does not
    // add up from one round to the next.
    std::ifstream in(sdts_test::realModule("CEL0"), std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    sdts_test::TempDir dir;
    // The readers need the other modules of the transfer too. They are linked, and just the cell
    // module is replaced.
    for (const auto& entry : fs::directory_iterator(sdts_test::realTransferDir())) {
        fs::create_symlink(entry.path(), dir / entry.path().filename());
    }
    const fs::path cel0 = dir / "8821CEL0.DDF";
    // The link has to go before the first write: opening it for writing would follow it and
    // truncate the real module.
    fs::remove(cel0);
    const std::wstring pathAndBase = (dir / "8821").wstring();
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < 400; i += 3)
        offsets.push_back(i);  // the descriptive record and the first record's leader
    // 48 places spread evenly from byte 400 on, the last of them at 47/48 of the rest; the file's
    // final byte is added below. The module must be longer than 400 bytes, since the difference is
    // unsigned.
    for (std::size_t i = 0; i < 48; ++i)
        offsets.push_back(400 + (original.size() - 400) * i / 48);
    offsets.push_back(original.size() - 1);
    for (const std::size_t at : offsets) {
        for (const bool flip : {false, true}) {
            SCOPED_TRACE((flip ? "flip at " : "cut at ") + std::to_string(at));
            // A cut keeps the bytes before the offset, so a cut at 0 leaves an empty file.
            std::string bytes = flip ? original : original.substr(0, at);
            // Flips one bit, and the offset picks which: at byte 3 it is bit 3, with mask 8.
            // Different bytes thus have different bits damaged.
            if (flip) bytes[at] = static_cast<char>(bytes[at] ^ (1 << (at % 8)));
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before the readers open it.
            std::ofstream(cel0, std::ios::binary | std::ios::trunc) << bytes;
            expectBothAgree(pathAndBase, h.width, h.height, h.voids.data());
        }
    }
}

TEST(CellStream, FailuresSayWhichRowAndWhat) {
    // Turns a failure into one text, the detail and the module it names. A read that succeeds
    // gives "no failure", so a missing failure shows up as a plain mismatch.
    const auto detailOf = [](const std::function<void()>& read) -> std::string {
        try {
            read();
        } catch (const sdts::CellReadError& e) {
            return e.detail() + " | " + e.moduleFile();
        }
        return "no failure";
    };
    const float voids[2] = {-32767, -32766};
    // Room for the largest grids asked for below, 20 x 140 and 21 x 130, so that a small buffer is
    // not what fails.
    std::vector<float> cells(21 * 140);
    const auto readAll = [&](const Transfer& t, int32_t width, int32_t height) {
        // The sizes are copied because they are parameters that end with readAll, while the
        // transfer is held by reference and must outlive the returned function.
        return [&, width, height] {
            sdts::CellStream stream(t.pathAndBase(), width, height);
            stream.readRows(height, voids, kNoValue, cells.data(), cells.size());
        };
    };
    Transfer t;
    t.write(20, 130, [](int32_t r, int32_t c) { return r + c; });
    // The details count rows from 1, while nextRow counts them from 0.
    EXPECT_EQ(detailOf(readAll(t, 20, 140)),
              "the cell module ends after row 130 of 140 (the height TESTLDEF.DDF gives) | "
              "TESTCEL0.DDF");
    EXPECT_EQ(detailOf(readAll(t, 21, 130)),
              "row 1 of 130 holds 20 cells instead of 21 (the width TESTLDEF.DDF gives) | "
              "TESTCEL0.DDF");
    {
        sdts::CellStream stream(t.pathAndBase(), 20, 130);
        // Two rows are taken first, so the next request starts at row 3 of 130. From there 129
        // rows would end at row 131, one too many.
        stream.readRows(2, voids, kNoValue, cells.data(), cells.size());
        EXPECT_EQ(
            detailOf([&] { stream.readRows(129, voids, kNoValue, cells.data(), cells.size()); }),
            "129 rows from row 3 of 130 on were asked for, past the grid's last row | "
            "TESTCEL0.DDF");
        // Two rows of 20 need 40 cells, and 39 are offered.
        EXPECT_EQ(detailOf([&] { stream.readRows(2, voids, kNoValue, cells.data(), 39); }),
                  "the buffer holds fewer cells than 2 rows of 20 | TESTCEL0.DDF");
        // Mistakes of the caller leave the stream as it was.
        stream.readRows(128, voids, kNoValue, cells.data(), cells.size());
        // The last of the 128 rows is grid row 2 + 127 = 129, counted from 0, and its first cell
        // is 129 + 0. A refused call that had moved the stream would show here.
        EXPECT_EQ(cells[20 * 127], 129.0f);
    }

    for (const bool reuse : {true, false}) {
        SCOPED_TRACE(reuse);
        Transfer cutShort;
        cutShort.params.reuseLeader = reuse;
        cutShort.write(20, 130, [](int32_t r, int32_t c) { return r + c; });
        const fs::path cel0 = cutShort.file("CEL0");
        const auto size = fs::file_size(cel0);
        fs::resize_file(cel0, size - 10);
        EXPECT_EQ(detailOf(readAll(cutShort, 20, 130)),
                  "row 130 of 130 ends early: the file stops at byte " + std::to_string(size - 10) +
                      " | TESTCEL0.DDF");
        // Checking reports the same first bad row, and a failed stream stays failed.
        sdts::CellStream stream(cutShort.pathAndBase(), 20, 130);
        // Takes the 129 undamaged rows, which leaves the cut one as the next.
        stream.readRows(129, voids, kNoValue, cells.data(), cells.size());
        const std::string first = detailOf([&] { stream.checkRemainingRows(); });
        EXPECT_EQ(first, detailOf([&] { stream.checkRemainingRows(); }));
        // Exactly one row is asked for and the buffer holds it, so the request itself is valid and
        // the earlier failure is what comes back.
        EXPECT_EQ(first, detailOf([&] { stream.readRows(1, voids, kNoValue, cells.data(), 20); }));
        // Checking in blocks: the same first bad row, and asking past the grid is refused.
        sdts::CellStream blocks(cutShort.pathAndBase(), 20, 130);
        // Moves the position on just as reading does, but hands out no cells.
        blocks.checkRows(129);
        EXPECT_EQ(blocks.nextRow(), 129);
        EXPECT_EQ(detailOf([&] { blocks.checkRows(2); }),
                  "2 rows from row 130 of 130 on were asked for, past the grid's last row | "
                  "TESTCEL0.DDF");
        // The refused request above did not put the stream into its failed state, so the one
        // remaining row is still examined and its own damage reported.
        EXPECT_EQ(first, detailOf([&] { blocks.checkRows(1); }));
    }
    {  // The second row's cells take an odd number of bytes.
        Transfer odd;
        sdts_test::writeSmallGrid(odd, 2, 3);
        sdts::ModuleWriter w(odd.file("CEL0"), "TESTCEL0.DDF",
                             {{"CVLS", "Cell Values", "*ELEVATION", "(B(16))", '2', '6'}});
        // Two cells of 16 bits take 4 bytes, and the middle row's 3 bytes end in half a cell. The
        // lengths are given because the strings contain zero bytes.
        for (const std::string& row :
             {std::string("\0\1\0\2", 4), std::string("\0\1\0", 3), std::string("\0\1\0\2", 4)})
            w.writeRecord({{"CVLS", row}});
        w.close();
        EXPECT_EQ(detailOf(readAll(odd, 2, 3)), "row 2 of 3 cannot be decoded | TESTCEL0.DDF");
        // Checking a new stream from its first row must find the same bad row as reading did,
        // though it delivers no cells.
        sdts::CellStream stream(odd.pathAndBase(), 2, 3);
        EXPECT_EQ(detailOf([&] { stream.checkRemainingRows(); }),
                  "row 2 of 3 cannot be decoded | TESTCEL0.DDF");
    }
    {  // Format and module failures name their module.
        Transfer unknown;
        // The format stands in the data dictionary, so the failure names TESTDDSH.DDF although the
        // cell module is there.
        unknown.params.subfieldTexts = {{"FMT", "BI12"}};
        sdts_test::writeSmallGrid(unknown);
        EXPECT_EQ(detailOf(readAll(unknown, 4, 3)),
                  "the cell format \"BI12\" is not one of the binary formats | TESTDDSH.DDF");
        Transfer missing;
        missing.params.omitModules = {"CEL0"};
        sdts_test::writeSmallGrid(missing);
        EXPECT_EQ(detailOf(readAll(missing, 4, 3)),
                  "cannot be opened: no such file or directory | TESTCEL0.DDF");
    }
}
