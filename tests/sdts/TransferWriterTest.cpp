// The transfer writer: modules written from the real transfer's values come out byte for
// byte as the USGS wrote them, and the shapes it promises hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "SdtsTestSupport.h"
#include "common/RealData.h"
#include "iso8211/sio_Reader.h"
#include "sdts/T_ReadFromSDTS.h"
#include "sdts/writer/TransferWriter.h"

namespace fs = std::filesystem;
using sdts_test::Transfer;

namespace {

// Writes grids through the transfer writer and compares the module files that come out, either
// with a real transfer's modules or with a second transfer written another way. A Transfer holds
// the parameters, the cells and the directory, and its parameters have to be set before the write
// because the files are made from them. The comparisons rest on bytesOf, which reads a file whole
// and in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// string, so two absent files compare equal and a test that may omit a module has to compare
// existence as well.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(TransferWriter, ReproducesTheUsgsModules) {
    REQUIRE_REAL_TRANSFER();
    // The real grid's cells as they are, voids included.
    const double noReplacement[2] = {std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::quiet_NaN()};
    Transfer t;
    // The buffer must have its full size before the read, which is handed only a bare pointer and
    // a count: 343 * 471 = 161553 cells.
    t.cells.resize(343 * 471);
    // NaN equals no value, not even itself, so no cell can match either entry of noReplacement.
    T_ReadDataFromSDTS<double>(sdts_test::wide(sdts_test::realTransferDir() / "8821").c_str(),
                               noReplacement, t.cells.data(), 0.0, t.cells.size());
    t.params.prefix = "8821";
    t.params.width = 343;
    t.params.height = 471;
    t.params.west = 659010;
    t.params.north = 4929360;
    t.write();
    for (const char* module : {"LDEF", "IREF", "DDOM", "DDSH", "CEL0"}) {
        SCOPED_TRACE(module);
        EXPECT_EQ(bytesOf(t.file(module)), bytesOf(sdts_test::realModule(module)));
    }
    // The others carry the real field names and formats: same descriptive record layout.
    for (const char* module : {"CATD", "XREF", "RSDF", "SPDM", "IDEN"}) {
        SCOPED_TRACE(module);
        std::ifstream ours(t.file(module), std::ios::binary);
        std::ifstream theirs(sdts_test::realModule(module), std::ios::binary);
        sio_8211Reader a(ours, nullptr), b(theirs, nullptr);
        // The loop below steps fb along with the fields of a, so unequal counts have to stop the
        // test here or fb could run past the end of b's schema.
        ASSERT_EQ(a.getSchema().size(), b.getSchema().size());
        auto fb = b.getSchema().begin();
        for (const sio_8211FieldFormat& fa : a.getSchema()) {
            EXPECT_EQ(fa.getTag(), fb->getTag());
            EXPECT_EQ(fa.getName(), fb->getName());
            ASSERT_EQ(fa.size(), fb->size());
            for (std::size_t i = 0; i < fa.size(); ++i) {
                EXPECT_EQ(fa[i].getLabel(), (*fb)[i].getLabel());
                EXPECT_EQ(fa[i].getType(), (*fb)[i].getType());
            }
            ++fb;
        }
    }
}

TEST(TransferWriter, RecordModesAndNames) {
    // Both transfers get the same grid, 3 columns by 4 rows, so the differences found below come
    // from the two parameters set on records alone.
    Transfer reuse, records;
    records.params.reuseLeader = false;
    records.params.lowerCaseNames = true;
    sdts_test::writeSmallGrid(reuse, 3, 4);
    sdts_test::writeSmallGrid(records, 3, 4);
    const std::string modules[] = {"CATD", "IDEN", "IREF", "XREF", "LDEF",
                                   "RSDF", "SPDM", "DDOM", "DDSH", "CEL0"};
    for (const std::string& m : modules) {
        EXPECT_TRUE(fs::is_regular_file(reuse.dir / ("TEST" + m + ".DDF"))) << m;
        std::string lower = "test" + m + ".ddf";
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which a plain char can hold.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(fs::is_regular_file(records.dir / lower)) << m;
    }
    // Leader identifiers of the cell records: one 'R' and bare field areas, or a 'D' each
    // (the cell values of this grid hold no blank byte).
    const auto leaders = [](const fs::path& cel0) {
        // The two searches run one after the other, so ids lists the R leaders first and then the
        // D leaders, whatever their order in the file. It serves as a count of each kind.
        const std::string bytes = bytesOf(cel0);
        std::string ids;
        for (std::size_t at = bytes.find(" R 1 "); at != std::string::npos;
             at = bytes.find(" R 1 ", at + 1)) {
            ids += 'R';
        }
        for (std::size_t at = bytes.find(" D 1 "); at != std::string::npos;
             at = bytes.find(" D 1 ", at + 1)) {
            ids += 'D';
        }
        return ids;
    };
    EXPECT_EQ(leaders(reuse.file("CEL0")), "R");
    // Without a reused leader each of the 4 rows has its own, which gives four D's and also makes
    // this file the larger one.
    EXPECT_EQ(leaders(records.file("CEL0")), "DDDD");
    EXPECT_LT(fs::file_size(reuse.file("CEL0")), fs::file_size(records.file("CEL0")));
}

TEST(TransferWriter, RowSourceWritesTheSameTransferAsTheCells) {
    // CEL0 written, omitted or empty: the rows are asked for once each, from the north, and
    // DDOM's range comes from them all the same.
    for (const char* cel0 : {"written", "omitted", "empty"}) {
        SCOPED_TRACE(cel0);
        Transfer fromCells, fromRows;
        for (Transfer* t : {&fromCells, &fromRows}) {
            // The std::string makes this a comparison of text; two const char pointers would be
            // compared by address.
            if (cel0 == std::string("omitted")) t->params.omitModules = {"CEL0"};
            if (cel0 == std::string("empty")) t->params.emptyModules = {"CEL0"};
        }
        fromCells.write(5, 4, [](int32_t r, int32_t c) { return c == 0 ? -32767 : 10.0 * r - c; });
        fromRows.params.width = 5;
        fromRows.params.height = 4;
        std::vector<int32_t> asked;
        sdts::WriteTransfer(fromRows.dir.path(), fromRows.params, [&](int32_t index, double* row) {
            asked.push_back(index);
            // The cells lie row after row, 5 to a row, so index 2 copies cells 10 to 14.
            std::copy_n(fromCells.cells.begin() + 5 * index, 5, row);
        });
        EXPECT_EQ(asked, (std::vector<int32_t>{0, 1, 2, 3}));
        for (const char* module :
             {"CATD", "IDEN", "IREF", "XREF", "LDEF", "RSDF", "SPDM", "DDOM", "DDSH", "CEL0"}) {
            SCOPED_TRACE(module);
            // This tells an omitted module from an empty one, which the byte comparison below
            // cannot do.
            EXPECT_EQ(fs::exists(fromRows.file(module)), fs::exists(fromCells.file(module)));
            EXPECT_EQ(bytesOf(fromRows.file(module)), bytesOf(fromCells.file(module)));
        }
        sdts_test::Header header;
        header.read(fromRows.file("LDEF"));
        // Row 0 runs from -1 down to -4 and row 3 from 29 down to 26, so the range is -4 to 29.
        // The -32767 in column 0 stays out of it as a void.
        EXPECT_EQ(header.zmin, -4);
        EXPECT_EQ(header.zmax, 29);
    }
}

TEST(TransferWriter, RefusesCellsThatDoNotMatchTheSize) {
    sdts_test::TempDir dir;
    sdts::TransferParams params;
    params.width = 3;
    params.height = 2;
    // Five cells are one short of 3 * 2 = 6. The next call passes six, so that only its directory
    // is wrong; invalid_argument does not derive from runtime_error, so neither check can pass on
    // the other's exception.
    EXPECT_THROW(sdts::WriteTransfer(dir.path(), params, std::vector<double>(5)),
                 std::invalid_argument);
    EXPECT_THROW(sdts::WriteTransfer(dir / "missing", params, std::vector<double>(6)),
                 std::runtime_error);
}
