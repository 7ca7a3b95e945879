// Hostile sizes: a header whose grid the cell module cannot hold, directory entries whose
// fields run past the end of their file, and void values no float cell can hold. Each import fails
// with a typed error and leaves nothing, without taking the machine's memory or disk: it runs in a
// child process with a file size limit and, where no sanitizer reserves address space of its own,
// an address-space limit, so that a regression shows as a failed test, and its peak resident memory
// is checked.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "sdts/CellStream.h"
#include "tests/common/HostProbes.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/robustness/RobustnessSupport.h"

using namespace robustness;

namespace {

constexpr long kPeakRssLimitKb = 1024L * 1024L;    // 1 GiB
constexpr rlim_t kAddressSpaceLimit = 4ull << 30;  // 4 GiB
constexpr rlim_t kFileSizeLimit = 256ull << 20;    // 256 MiB
constexpr rlim_t kCpuSecondsLimit = 30;

// Imports in a child process under the limits, with a disk that has room for any grid (so the
// import's own defences are what is tested, not the size check), and returns the outcome.
Outcome importInChild(const std::string& source, const std::string& dest, long& peakRssKb) {
    const ChildResult child = runInChild(
        [] {
            if (!ROBUSTNESS_SANITIZED) setLimit(RLIMIT_AS, kAddressSpaceLimit);
            setLimit(RLIMIT_FSIZE, kFileSizeLimit);
            // A reader that loops ends by SIGXCPU instead of hanging the test.
            setLimit(RLIMIT_CPU, kCpuSecondsLimit);
            std::signal(SIGXFSZ, SIG_IGN);
        },
        [&] {
            sdts_test::TestFileSystem fileSystem;
            fileSystem.freeBytes = std::numeric_limits<uint64_t>::max();
            ZlImportSDTS import;
            const Outcome outcome = importAsHost(import, source, dest);
            return outcome.kind + "\n" + outcome.message;
        });
    peakRssKb = child.peakRssKb;
    EXPECT_TRUE(child.exited && child.status == 0)
        << "the child ended by signal or status " << child.status;
    const size_t newline = child.report.find('\n');
    if (newline == std::string::npos) return {"untyped", "no report from the child"};
    return {child.report.substr(0, newline), child.report.substr(newline + 1)};
}

class HostileSizes : public plugin_test::ImportTest {};

TEST_F(HostileSizes, GridClaimsBeyondTheCellModuleAreRefusedBeforeAnythingIsMade) {
    // A 6 x 5 transfer (a few hundred bytes of cells) whose LDEF claims far more.
    const struct {
        const char* what;
        const char* rows;
        const char* columns;
    } cases[] = {
        {"2,000,000,000 columns", "5", "2000000000"},
        {"2,000,000,000 rows", "2000000000", "6"},
        {"100,000 x 100,000 cells", "100000", "100000"},
        // A block buffer of 2 GB would still be allocated under the address-space limit.
        {"4,000,000 columns", "5", "4000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sdts::TransferParams params = plugin_test::paramsOf(6, 5);
        params.subfieldTexts["NROW"] = c.rows;
        params.subfieldTexts["NCOL"] = c.columns;
        const std::string source = writeTransfer(params, plugin_test::terrain(6, 5), c.what);

        long peakRssKb = 0;
        const Outcome outcome = importInChild(source, dest(), peakRssKb);
        EXPECT_EQ(outcome.text(), "ZlIncorrectFileFormatException \"Importing error\"");
        EXPECT_LT(peakRssKb, kPeakRssLimitKb);
        EXPECT_TRUE(destFiles().empty());

        // The claim is refused before the store is made: a store that cannot be created (a
        // directory is in the way) is never asked for, so the reading failure is what the
        // host sees.
        const fs::path busy = tmp / "busy.tif";
        fs::create_directories(busy);
        sdts_test::TestFileSystem fileSystem;
        fileSystem.freeBytes = std::numeric_limits<uint64_t>::max();
        ZlImportSDTS import;
        EXPECT_EQ(importAsHost(import, source, busy.string()).text(),
                  "ZlIncorrectFileFormatException \"Importing error\"");
    }
}

TEST_F(HostileSizes, ClaimsASparseCellModuleMakesRoomForAreRefusedByTheRows) {
    // The cell module (6 x 200 cells: more than a block of rows, so that the store is made) a
    // sparse file just large enough for every cell claimed, so that its size alone does not
    // refuse the claim: nothing is sized by the claim (the block by the width, the store's tile
    // index and overview rows by the height) before the rows bear it out.
    constexpr long kClaimRssLimitKb = 256L * 1024L;
    const struct {
        const char* what;
        const char* rows;
        const char* columns;
        uint64_t cells;
        const char* reason;  // the reader's, which the import's failure carries
    } cases[] = {
        {"2,147,483,647 rows", "2147483647", "6", 2147483647ull * 6,
         "row 201 of 2147483647 cannot be decoded"},  // the sparse file's zeros
        {"200 rows of 3,000,000 columns", "200", "3000000", 200ull * 3000000,
         "row 1 of 200 holds 6 cells instead of 3000000 (the width TESTLDEF.DDF gives)"},
        {"1 row of 2,147,483,647 columns", "1", "2147483647", 2147483647ull,
         "row 1 of 1 holds 6 cells instead of 2147483647 (the width TESTLDEF.DDF gives)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sdts::TransferParams params = plugin_test::paramsOf(6, 200);
        params.subfieldTexts["NROW"] = c.rows;
        params.subfieldTexts["NCOL"] = c.columns;
        const std::string source = writeTransfer(params, plugin_test::terrain(6, 200), c.what);
        const fs::path cells =
            fs::path(source).parent_path() / sdts::ModuleFileName(params, "CEL0");
        fs::resize_file(cells, c.cells * 2);  // BI16

        // The import's failure and the reason it carries, from a child under the limits.
        const ChildResult child = runInChild(
            [] {
                if (!ROBUSTNESS_SANITIZED) setLimit(RLIMIT_AS, kAddressSpaceLimit);
                setLimit(RLIMIT_CPU, kCpuSecondsLimit);
            },
            [&] {
                sdts_test::TestFileSystem fileSystem;
                fileSystem.freeBytes = std::numeric_limits<uint64_t>::max();
                ZlImportSDTS import;
                std::string report = importAsHost(import, source, dest()).text();
                try {
                    import.ImportData(source, dest());
                } catch (const BaseException& e) {
                    try {
                        if (e.inner()) std::rethrow_exception(e.inner());
                    } catch (const sdts::CellReadError& reason) {
                        report += "\n" + reason.detail();
                    } catch (const std::exception& other) {
                        report += "\n" + std::string(other.what());
                    }
                }
                return report;
            });
        EXPECT_TRUE(child.exited && child.status == 0) << child.status;
        EXPECT_EQ(child.report,
                  std::string("ZlIncorrectFileFormatException \"Importing error\"\n") + c.reason);
        EXPECT_LT(child.peakRssKb, kClaimRssLimitKb);
        EXPECT_TRUE(destFiles().empty());
    }
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets every digit of the length (or position) of the directory entry `tag` of record
// `record` (0 being the descriptive record) to 9, so that its field runs past the end of the
// file. The records must each carry their leader and directory. False when there is no such
// entry.
bool stretchEntry(std::string& bytes, int record, const std::string& tag, bool position) {
    size_t offset = 0;
    for (int r = 0; r < record; ++r) {
        if (offset + 24 > bytes.size()) return false;
        offset += std::strtoul(bytes.substr(offset, 5).c_str(), nullptr, 10);
    }
    if (offset + 24 > bytes.size()) return false;
    const size_t lengthDigits = static_cast<size_t>(bytes[offset + 20] - '0');
    const size_t positionDigits = static_cast<size_t>(bytes[offset + 21] - '0');
    const size_t tagChars = static_cast<size_t>(bytes[offset + 23] - '0');
    const size_t width = tagChars + lengthDigits + positionDigits;
    for (size_t p = offset + 24; p + width < bytes.size() && bytes[p] != '\x1E'; p += width) {
        if (bytes.compare(p, tagChars, tag) != 0) continue;
        const size_t at = p + tagChars + (position ? lengthDigits : 0);
        bytes.replace(at, position ? positionDigits : lengthDigits,
                      position ? positionDigits : lengthDigits, '9');
        return true;
    }
    return false;
}

TEST_F(HostileSizes, FieldsRunningPastTheEndOfTheFileFailTyped) {
    const struct {
        const char* what;
        const char* module;
        int record;
        const char* tag;
        bool position;
        const char* expectedKind;
    } cases[] = {
        // The header's lookups find no "Layer Definition": CanImportFile passes the reader's
        // exception on unchanged.
        {"a field description's length", "LDEF", 0, "LDEF", false, "sio_Exception"},
        {"a data field's length", "LDEF", 1, "LDEF", false, "sio_Exception"},
        {"a data field's position", "LDEF", 1, "LDEF", true, "sio_Exception"},
        // The last row of the cells cannot be read.
        {"the last row's length", "CEL0", 5, "CVLS", false, "ZlIncorrectFileFormatException"},
        {"the last row's position", "CEL0", 5, "CVLS", true, "ZlIncorrectFileFormatException"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sdts::TransferParams params = plugin_test::paramsOf(6, 5);
        params.reuseLeader = false;  // every row with a leader and a directory of its own
        const std::string source = writeTransfer(params, plugin_test::terrain(6, 5), c.what);
        const fs::path module =
            fs::path(source).parent_path() / sdts::ModuleFileName(params, c.module);
        std::string bytes = readFile(module);
        ASSERT_TRUE(stretchEntry(bytes, c.record, c.tag, c.position));
        std::ofstream(module, std::ios::binary | std::ios::trunc) << bytes;

        long peakRssKb = 0;
        const Outcome outcome = importInChild(source, dest(), peakRssKb);
        EXPECT_EQ(outcome.kind, c.expectedKind) << outcome.text();
        EXPECT_LT(peakRssKb, kPeakRssLimitKb);
        EXPECT_TRUE(destFiles().empty());
    }
}

TEST_F(HostileSizes, RecordOfNoBytesEndsTheModuleInsteadOfRepeatingForever) {
    // LDEF's data record says 'R' (the records after it reuse its leader and directory) and
    // has an empty directory: every record after it takes no bytes at all.
    sdts::TransferParams params = plugin_test::paramsOf(6, 5);
    const std::string source = writeTransfer(params, plugin_test::terrain(6, 5));
    const fs::path ldef = fs::path(source).parent_path() / sdts::ModuleFileName(params, "LDEF");
    std::string bytes = readFile(ldef);
    const size_t ddrLength = std::strtoul(bytes.substr(0, 5).c_str(), nullptr, 10);
    ASSERT_LT(ddrLength, bytes.size());
    bytes.resize(ddrLength);
    bytes += "00025 R 1   00025   3404\x1E";
    bytes += "more bytes";
    std::ofstream(ldef, std::ios::binary | std::ios::trunc) << bytes;

    long peakRssKb = 0;
    const Outcome outcome = importInChild(source, dest(), peakRssKb);
    EXPECT_EQ(outcome.text(), "sio_Exception \"Field Layer Definition is not found in the file \"");
    EXPECT_TRUE(destFiles().empty());
}

TEST_F(HostileSizes, VoidValuesBeyondTheFloatRangeMatchNoCell) {
    // The float grid cannot hold them: no cell is taken for a void one.
    sdts::TransferParams params = plugin_test::paramsOf(6, 5);
    params.voidValues[0] = 1e300;
    params.voidValues[1] = -1e300;
    const std::vector<double> cells = plugin_test::terrain(6, 5);
    const std::string source = writeTransfer(params, cells);
    ZlImportSDTS import;
    ASSERT_EQ(importAsHost(import, source, dest()).text(), "ok");
    host_test::Dataset ds = host_test::openTiff(dest());
    ASSERT_TRUE(ds);
    const std::vector<float> out = host_test::readCells(ds.get());
    ASSERT_EQ(out.size(), cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(out[i], static_cast<float>(cells[i])) << "cell " << i;
}

}  // namespace
