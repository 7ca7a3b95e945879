// ImportData: the copy in blocks, the store's profile, the coordinate-system paths, progress,
// stopping, and the failures, each of which leaves nothing behind.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

#include "base/ProcessTerminatedException.h"
#include "base/ZlCreateFileException.h"
#include "base/ZlIncorrectFileFormatException.h"
#include "base/ZlNotEnoughFreeDiskSpaceException.h"
#include "base/ZlReprojectionImpossibleException.h"
#include "engine/services/RasterReadBack.h"
#include "host/CoorSys.h"
#include "host/MapSystem.h"
#include "host/ZlSystem.h"
#include "plugin/ImportRules.h"
#include "sdts/CellStream.h"
#include "tests/common/HostProbes.h"
#include "tests/common/RealData.h"
#include "tests/plugin/PluginTestSupport.h"

using namespace plugin_test;

namespace {

// The value the import must leave in void cells. The tests compare against it with plain equality,
// which works because -99999 is a whole number that float holds exactly.
constexpr float kNoData = -99999.0f;

// Returns a value, so it can't use ASSERT: a failed read is recorded as a failure with the path,
// and the caller goes on with whatever info then holds.
engine::RasterFileInfo infoOf(const std::string& path) {
    engine::RasterFileInfo info;
    EXPECT_TRUE(engine::ReadRasterFileInfo(ZlSystem::Utf8ToWide(path), info)) << path;
    return info;
}

// Gives an empty vector when the file doesn't open, so callers assert the size before they index
// into the cells.
std::vector<float> cellsOf(const std::string& path) {
    host_test::Dataset ds = host_test::openTiff(path);
    EXPECT_TRUE(ds) << path;
    return ds ? host_test::readCells(ds.get()) : std::vector<float>();
}

// Watches the blocks of rows an import copies: on its reprojection path every block goes
// straight into the store's uncompressed grid (a positioned write of whole rows of width cells),
// where the file system sees it before it is written: onBlock gets its first and last row.
class BlockWrites {
public:
    // The test file system is never handed to the import; it acts simply by existing, so the
    // watching lasts as long as this object.
    BlockWrites(uint32_t width, std::function<void(uint32_t first, uint32_t last)> onBlock)
        : target_(MakeMapSystem("EPSG:4326")) {
        // Offset and size turn into rows by division. With 20 columns a row takes 80 bytes, so
        // 10240 bytes written at offset 10240 are rows 128 to 255. The caller's width must be the
        // grid's, or the row numbers come out wrong.
        const uint64_t rowBytes = uint64_t{width} * sizeof(float);
        fileSystem_.beforeWriteAt = [rowBytes, onBlock](uint64_t offset, size_t size) {
            const auto first = static_cast<uint32_t>(offset / rowBytes);
            onBlock(first, first + static_cast<uint32_t>(size / rowBytes) - 1);
        };
    }
    // Sets the import on its reprojection path (into WGS 84).
    void reprojectInto(ZlImportSDTS& import) {
        import.coorSys = target_.coorSys.get();
        import.reproject = true;
    }

private:
    // Imports get a bare pointer into this member, so a BlockWrites object must outlive every
    // ImportData call made after reprojectInto.
    MapSystem target_;
    sdts_test::TestFileSystem fileSystem_;
};

// Runs an import that must fail with E and leave the destination directory empty.
template <class E>
E expectFailure(ZlImportSDTS& import, const std::string& source, const std::string& destName,
                const std::function<std::set<std::string>()>& files) {
    // Only E and types derived from it are caught; another exception passes through and fails the
    // calling test. The exception is returned so that the caller can check its text and fields.
    try {
        import.ImportData(source, destName);
    } catch (const E& e) {
        // files is called only here, after the import has unwound, so it shows what the failed
        // import left. The directory must have been empty beforehand, or older files count as
        // debris.
        EXPECT_TRUE(files().empty()) << "debris left after " << e.what();
        return e;
    }
    // Reached when ImportData returns instead of throwing. There is no E to return then, so the
    // throw ends the test after the failure is recorded.
    ADD_FAILURE() << "no " << typeid(E).name();
    throw std::runtime_error("import did not fail");
}

class PipelineTest : public ImportTest {
protected:
    // expectFailure is a free function and can't reach the fixture, so it gets this callable. It
    // is tied to the fixture by this and must not outlive the test.
    std::function<std::set<std::string>()> files() {
        return [this] { return destFiles(); };
    }
};

// The parameter is the name of the module passed as the source path.
class RealTransferImport : public PipelineTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(RealTransferImport, GivesTheUsgsGridAsGeoTiff) {
    REQUIRE_REAL_TRANSFER();
    const std::string source = sdts_test::realModule(GetParam()).string();
    ZlImportSDTS import;
    ASSERT_TRUE(import.ImportData(source, dest()));
    EXPECT_EQ(import.GetProgress(), 100.0);
    // Comparing the whole set also proves that no temporary file is left beside the result.
    EXPECT_EQ(destFiles(), std::set<std::string>{"out.tif"});

    const engine::RasterFileInfo info = infoOf(dest());
    EXPECT_EQ(info.width, 343);
    EXPECT_EQ(info.height, 471);
    // The geotransform gives the outer corner of the first cell, not its centre: with 30 m cells
    // the centre lies 15 m further in, at 659010, 4929360.
    EXPECT_DOUBLE_EQ(info.geoTransform[0], 658995.0);
    EXPECT_DOUBLE_EQ(info.geoTransform[3], 4929375.0);
    EXPECT_DOUBLE_EQ(info.geoTransform[1], 30.0);
    EXPECT_DOUBLE_EQ(info.geoTransform[5], -30.0);
    EXPECT_TRUE(info.hasNoData);
    EXPECT_EQ(info.noData, -99999.0);
    EXPECT_GT(info.overviewCount, 0) << "471 rows: the pyramid is built";
    // NAD27 / UTM 12 with the heights on NGVD 1929 in metres.
    EXPECT_TRUE(host_test::sameSystem(host_test::compound(26712, 7968), info.crsWkt))
        << info.crsName;
    // The range leaves voids out: had they been counted, the minimum would be -99999.
    EXPECT_EQ(info.minValue, 1520.0);
    EXPECT_EQ(info.maxValue, 1826.0);

    // The quad's cells: 7981 voids (-32767 and -32766 in the transfer) and whole metres
    // elsewhere, checked by their sum, a sum weighted by position (index mod 1009: a cell out
    // of place changes it) and a few cells; all sums are whole numbers below 2^53, exact in a
    // double.
    const std::vector<float> cells = cellsOf(dest());
    // An ASSERT, because the fixed indexes below reach up to 161230 and need all 161553 cells.
    ASSERT_EQ(cells.size(), 343u * 471u);
    size_t voids = 0;
    double sum = 0;
    double weighted = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i] == kNoData) {
            ++voids;
            continue;
        }
        // Stops at the first fractional cell, so that a wrong conversion doesn't report a failure
        // for every cell.
        ASSERT_EQ(cells[i], std::floor(cells[i])) << "cell " << i;
        sum += cells[i];
        // Cells whose indexes differ by a multiple of 1009 share a weight, such as 293 and 1302,
        // so swapping those two goes unseen here. A shift by a row of 343 cells does change the
        // weights.
        weighted += double(cells[i]) * double(i % 1009);
    }
    EXPECT_EQ(voids, 7981u);
    // 161553 cells less 7981 voids leave 153572 heights, which gives a mean of about 1626, well
    // inside the range checked above.
    EXPECT_EQ(sum, 249694146.0);
    EXPECT_EQ(weighted, 125978947988.0);
    EXPECT_EQ(cells[0], kNoData);
    EXPECT_EQ(cells[292], kNoData);
    EXPECT_EQ(cells[293], 1586.0f) << "the first valid cell";
    // Indexes are row * 343 + column: this is row 100, column 200. The last valid cell, 161229, is
    // row 470, column 19, in the bottom row.
    EXPECT_EQ(cells[100 * 343 + 200], 1580.0f);
    EXPECT_EQ(cells[235 * 343 + 171], 1601.0f);
    EXPECT_EQ(cells[161229], 1717.0f) << "the last valid cell";
    EXPECT_EQ(cells[161230], kNoData);
}

// Both module names must lead to the same grid, so both runs share one set of expected values.
INSTANTIATE_TEST_SUITE_P(AnyModule, RealTransferImport, ::testing::Values("CEL0", "LDEF"));

TEST_F(PipelineTest, ReprojectsIntoTheMapsSystemAndLeavesOnlyTheResult) {
    const std::string source = writeTransfer(60, 50);
    MapSystem wgs84 = MakeMapSystem("EPSG:4326");
    ZlImportSDTS import;
    import.coorSys = wgs84.coorSys.get();
    import.reproject = true;
    // Asked of the same object that then imports, so the check must leave it fit for ImportData.
    ASSERT_TRUE(import.CanImportFile(source));
    ASSERT_TRUE(import.ImportData(source, dest()));
    EXPECT_EQ(destFiles(), std::set<std::string>{"out.tif"}) << "no glt or warp file left";
    // The description keeps the last stage after the import ends, which shows that the
    // reprojection really ran.
    EXPECT_EQ(import.GetTaskDescription(), "Reprojecting Data...");

    const engine::RasterFileInfo info = infoOf(dest());
    // The heights keep their vertical system.
    EXPECT_TRUE(host_test::sameSystem(host_test::compound(4326, 7968), info.crsWkt))
        << info.crsName;
    // UTM 12 near x 500000: longitude about -111, latitude about 37.
    EXPECT_NEAR(info.geoTransform[0], -111.0, 0.1);
    // The top of the grid is near northing 4101480, from 4100010 + 30 * 49. The tolerances are far
    // wider than the grid, so these two lines check its placement, not the accuracy of the warp.
    EXPECT_NEAR(info.geoTransform[3], 37.1, 0.2);
    // Without this, a result holding nothing but voids would pass.
    EXPECT_TRUE(info.hasValid);
    EXPECT_EQ(info.noData, -99999.0);
}

TEST_F(PipelineTest, MapAlreadyInTheTransfersSystemIsRecordedWithoutReprojecting) {
    const std::string source = writeTransfer(60, 50);
    // An import with no map system is the baseline for the second one, which asks for reprojection
    // into the system the data already has.
    ZlImportSDTS plain;
    ASSERT_TRUE(plain.ImportData(source, dest("plain.tif")));

    // This system is horizontal only, while the transfer's also has heights. The two must still
    // count as the same, and the result must keep its vertical part.
    MapSystem same = MakeMapSystem("EPSG:26712");
    ZlImportSDTS import;
    import.coorSys = same.coorSys.get();
    import.projection = same.projection.get();
    import.reproject = true;
    ASSERT_TRUE(import.ImportData(source, dest()));
    // The text of the copying stage shows that the reprojection stage was never entered.
    EXPECT_EQ(import.GetTaskDescription(), "SDTS DEM data importing...");
    const engine::RasterFileInfo a = infoOf(dest("plain.tif"));
    const engine::RasterFileInfo b = infoOf(dest());
    // Compared exactly, without tolerance: the grid must be copied, not resampled onto a nearly
    // equal one.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a.geoTransform[i], b.geoTransform[i]) << i;
    EXPECT_TRUE(host_test::sameSystem(host_test::compound(26712, 7968), b.crsWkt)) << b.crsName;
    EXPECT_EQ(cellsOf(dest("plain.tif")), cellsOf(dest()));
}

TEST_F(PipelineTest, UnusableNamesGiveFalse) {
    const std::string source = writeTransfer(6, 5);
    ZlImportSDTS import;
    // Bad names are answered with false, unlike the failures in the next test, which are thrown.
    // Giving the source as its own destination counts as a bad name.
    EXPECT_FALSE(import.ImportData("", dest()));
    EXPECT_FALSE(import.ImportData(source, ""));
    EXPECT_FALSE(import.ImportData(source, source));
    EXPECT_TRUE(destFiles().empty());
}

TEST_F(PipelineTest, FailuresReachTheHostTypedAndLeaveNothing) {
    // All cases share this source, but each block has its own import and, where needed, its own
    // test file system, whose effect ends with the block.
    const std::string source = writeTransfer(60, 50);
    {
        SCOPED_TRACE("not acceptable");
        ZlImportSDTS import;
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the import looks at it. The "in" directory exists because writeTransfer made it.
        std::ofstream(tmp / "in" / "notes.txt") << "x";
        const auto e = expectFailure<ZlIncorrectFileFormatException>(
            import, (tmp / "in" / "notes.txt").string(), dest(), files());
        EXPECT_STREQ(e.what(), "Cann't import file");
    }
    {
        SCOPED_TRACE("not enough free space");
        sdts_test::TestFileSystem fileSystem;
        fileSystem.freeBytes = 1000;
        ZlImportSDTS import;
        const auto e =
            expectFailure<ZlNotEnoughFreeDiskSpaceException>(import, source, dest(), files());
        EXPECT_EQ(e.freeBytes(), 1000u);
        // 32776 * 5 / 3 is 54626 after rounding down, and 1024 more gives 55650.
        EXPECT_EQ(e.requiredBytes(), 55650u) << "5/3 of the 60 x 50 grid's 32776 bytes, + 1024";
    }
    {
        SCOPED_TRACE("free space not found");
        sdts_test::TestFileSystem fileSystem;
        // A failed query is reported with the same exception type as a full disk, with 0 as the
        // free space.
        fileSystem.freeSpaceFails = true;
        ZlImportSDTS import;
        const auto e =
            expectFailure<ZlNotEnoughFreeDiskSpaceException>(import, source, dest(), files());
        EXPECT_EQ(e.freeBytes(), 0u);
    }
    {
        SCOPED_TRACE("store not created: a directory is in the way");
        const fs::path busy = tmp / "busy.tif";
        fs::create_directory(busy);
        ZlImportSDTS import;
        // busy.tif lies outside the directory that files() lists, hence the separate check that it
        // is still there.
        const auto e = expectFailure<ZlCreateFileException>(import, source, busy.string(), files());
        EXPECT_NE(std::string(e.what()).find("busy.tif"), std::string::npos) << e.what();
        EXPECT_TRUE(fs::is_directory(busy)) << "what was in the way is left alone";
    }
    {
        SCOPED_TRACE("reprojection gives no layer: its file cannot be made");
        sdts_test::TestFileSystem fileSystem;
        // Only names with "zlr" are refused, so the copy goes through and the failure comes from
        // the reprojection.
        fileSystem.refuseUniqueFilesNamed = "zlr";
        MapSystem wgs84 = MakeMapSystem("EPSG:4326");
        ZlImportSDTS import;
        import.coorSys = wgs84.coorSys.get();
        import.reproject = true;
        const auto e =
            expectFailure<ZlReprojectionImpossibleException>(import, source, dest(), files());
        EXPECT_STREQ(e.what(), "Importing error");
        EXPECT_EQ(import.GetProgress(), 100.0) << "the tool is gone again";
    }
}

TEST_F(PipelineTest, DamagedCellModulesFailAsImportingError) {
    struct Case {
        const char* what;
        std::function<void(sdts::TransferParams&)> damage;
        // The true size of the written grid; damage changes only what the header claims.
        int32_t width, height;
        const char* detail;  // what the failure says about the rows, when it is about them
    };
    // The first case fails on size: 60 x 70 is 4200 cells, above the bound of 3845. The bound is
    // an upper limit, as the module really holds 3000. Claims of 30 x 200 and 61 x 50 (3050 cells)
    // fit the modules, so only counting the cells of a row exposes them.
    const Case cases[] = {
        // LDEF claims more rows than CEL0 holds.
        {"rows missing", [](sdts::TransferParams& s) { s.subfieldTexts["NROW"] = "70"; }, 60, 50,
         "the cell module has room for at most 3845 cells, fewer than the 60 x 70 the header "
         "gives"},
        // LDEF claims half the columns: a block of rows overruns the block buffer.
        {"rows too long", [](sdts::TransferParams& s) { s.subfieldTexts["NCOL"] = "30"; }, 60, 200,
         "row 1 of 200 holds 60 cells instead of 30 (the width TESTLDEF.DDF gives)"},
        // LDEF claims one column more than each row holds: rows would land shifted.
        {"rows too short", [](sdts::TransferParams& s) { s.subfieldTexts["NCOL"] = "61"; }, 60, 50,
         "row 1 of 50 holds 60 cells instead of 61 (the width TESTLDEF.DDF gives)"},
        {"unknown cell format", [](sdts::TransferParams& s) { s.subfieldTexts["FMT"] = "A"; }, 60,
         50, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sdts::TransferParams params = paramsOf(c.width, c.height);
        c.damage(params);
        // Each case gets a directory named after it, so no case overwrites another's modules.
        const std::string source = writeTransfer(params, terrain(c.width, c.height), c.what);
        ZlImportSDTS import;
        const auto e =
            expectFailure<ZlIncorrectFileFormatException>(import, source, dest(), files());
        EXPECT_STREQ(e.what(), "Importing error");
        // The reader's own failure rides along, so a host can say why.
        ASSERT_TRUE(e.inner());
        // Rethrowing is the way to learn the type behind an exception_ptr. A null one must not be
        // rethrown, hence the ASSERT before it.
        try {
            std::rethrow_exception(e.inner());
        } catch (const sdts::CellReadError& reason) {
            if (c.detail) {
                EXPECT_EQ(reason.detail(), c.detail);
            }
        } catch (const sio_Exception&) {
            // This type is accepted only for the case without a detail, the unknown cell format.
            EXPECT_EQ(c.detail, nullptr) << "a failure of the rows without its detail";
        } catch (const BaseException& reason) {
            if (c.detail) {
                EXPECT_EQ(reason.message(), c.detail);
            }
        } catch (...) {
            ADD_FAILURE() << "the inner failure is not the transfer reader's";
        }
    }
}

TEST_F(PipelineTest, StopBeforeTheFirstBlockCopiesNoRowAndDeletesTheStore) {
    const std::string source = writeTransfer(60, 50);
    int writes = 0;
    // The reprojection path is used because its block writes are visible to the test file system;
    // a count of 0 then means that no row was copied.
    BlockWrites blocks(60, [&](uint32_t, uint32_t) { ++writes; });
    ZlImportSDTS import;
    blocks.reprojectInto(import);
    import.TerminateCalculation();
    expectFailure<ProcessTerminatedException>(import, source, dest(), files());
    EXPECT_EQ(writes, 0);
    // The flag is never cleared: the next import on the object stops too.
    expectFailure<ProcessTerminatedException>(import, source, dest(), files());
}

TEST_F(PipelineTest, FailureOnTheReprojectionPathAlsoRemovesTheReservedFile) {
    // The "glt" file is reserved before the copy; a copy that fails or is stopped removes it.
    MapSystem wgs84 = MakeMapSystem("EPSG:4326");
    sdts::TransferParams params = paramsOf(60, 50);
    params.subfieldTexts["NROW"] = "70";
    // Goes into its own directory, since both transfers have the same file names and the intact
    // one is written to "in".
    const std::string damaged = writeTransfer(params, terrain(60, 50), "damaged");
    const std::string intact = writeTransfer(60, 50);
    {
        ZlImportSDTS import;
        import.coorSys = wgs84.coorSys.get();
        import.reproject = true;
        expectFailure<ZlIncorrectFileFormatException>(import, damaged, dest(), files());
    }
    {
        // A fresh object, so the stop is the sole cause of this failure.
        ZlImportSDTS import;
        import.coorSys = wgs84.coorSys.get();
        import.reproject = true;
        import.TerminateCalculation();
        expectFailure<ProcessTerminatedException>(import, intact, dest(), files());
    }
}

TEST_F(PipelineTest, StopBetweenBlocksEndsAtTheNextBlock) {
    const std::string source = writeTransfer(20, 300);
    ZlImportSDTS import;
    std::vector<uint32_t> firstRows;
    // The stop is requested from inside the write of the first block. That block still completes,
    // and the import must notice the request before it writes row 128.
    BlockWrites blocks(20, [&](uint32_t first, uint32_t) {
        firstRows.push_back(first);
        import.TerminateCalculation();
    });
    blocks.reprojectInto(import);
    expectFailure<ProcessTerminatedException>(import, source, dest(), files());
    EXPECT_EQ(firstRows, std::vector<uint32_t>{0});
}

TEST_F(PipelineTest, ProgressFollowsTheBlocksOfRows) {
    const std::string source = writeTransfer(20, 300);
    ZlImportSDTS import;
    std::vector<std::pair<uint32_t, uint32_t>> blocks;
    std::vector<double> before;
    BlockWrites writes(20, [&](uint32_t first, uint32_t last) {
        blocks.emplace_back(first, last);
        // The hook runs before the write, so the progress seen here counts only the blocks already
        // finished.
        before.push_back(import.GetProgress());
    });
    writes.reprojectInto(import);
    ASSERT_TRUE(import.ImportData(source, dest()));
    // 300 rows split into blocks of 128, 128 and 44.
    const std::vector<std::pair<uint32_t, uint32_t>> expectedBlocks = {
        {0, 127}, {128, 255}, {256, 299}};
    EXPECT_EQ(blocks, expectedBlocks);
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before[0], 0.0);
    // 128 of 300 rows are done when the second block starts, about 42.67 percent; at the third it
    // is 256 rows, about 85.33.
    EXPECT_DOUBLE_EQ(before[1], 128 * 100.0 / 300);
    EXPECT_DOUBLE_EQ(before[2], 256 * 100.0 / 300);
    EXPECT_EQ(import.GetProgress(), 100.0);
}

TEST_F(PipelineTest, TilesAndPyramidFollowTheGridSize) {
    // 400 and 401 pin the pyramid's limit, and the 10 rows of the last case show that one long
    // side is enough. Rounding up to 16 turns 100 x 50 into 112 x 64.
    const struct {
        int32_t width, height;
        uint32_t tileWidth;               // the tile width the import asks for
        int32_t blockWidth, blockHeight;  // the tiles asked for, rounded up to 16 by the store
        bool pyramid;
    } cases[] = {
        {100, 50, 100, 112, 64, false},
        {1000, 1000, 128, 128, 128, true},
        {400, 400, 128, 128, 128, false},
        {401, 10, 128, 128, 16, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Names both the source directory and the result, which keeps the cases apart.
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        const std::string source =
            writeTransfer(paramsOf(c.width, c.height), terrain(c.width, c.height), name);
        ZlImportSDTS import;
        ASSERT_TRUE(import.ImportData(source, dest(name + ".tif")));
        const engine::RasterFileInfo info = infoOf(dest(name + ".tif"));
        EXPECT_EQ(info.blockWidth, c.blockWidth);
        EXPECT_EQ(info.blockHeight, c.blockHeight);
        EXPECT_EQ(info.overviewCount > 0, c.pyramid);
        // Asks the rule itself, because the store's rounding hides the requested width: 100
        // appears in the file as 112.
        EXPECT_EQ(ImportRules::TileSize(c.width), c.tileWidth);
    }
}

// The import object reads a transfer's header once for the checks and the import: a transfer
// rewritten between the checks and the import, or between two imports by one object, is read
// anew, never imported with the grid size of the one before.
TEST_F(PipelineTest, ATransferRewrittenBetweenCallsIsReadAnew) {
    const std::string source = writeTransfer(6, 5);
    ZlImportSDTS import;
    ASSERT_TRUE(import.CanImportFile(source));
    // Same directory and prefix, so source now points at the 9 x 7 grid and the returned path
    // isn't needed.
    writeTransfer(9, 7);
    ASSERT_TRUE(import.ImportData(source, dest("first.tif")));
    writeTransfer(4, 3);
    ASSERT_TRUE(import.ImportData(source, dest("second.tif")));
    const engine::RasterFileInfo first = infoOf(dest("first.tif"));
    const engine::RasterFileInfo second = infoOf(dest("second.tif"));
    EXPECT_EQ(first.width, 9);
    EXPECT_EQ(first.height, 7);
    EXPECT_EQ(second.width, 4);
    EXPECT_EQ(second.height, 3);
}

TEST_F(PipelineTest, OnlyTheVoidValuesTheTransferNamesAreReplaced) {
    // One VALUE record (-32767): the cell holding -32766 keeps its value.
    sdts::TransferParams params = paramsOf(8, 6);
    params.domainRecords = {
        {"VALUE", "-32767", ""}, {"MIN", "1500", "METERS"}, {"MAX", "1600", "METERS"}};
    const std::vector<double> cells = terrain(8, 6);
    const std::string source = writeTransfer(params, cells);
    ZlImportSDTS import;
    ASSERT_TRUE(import.ImportData(source, dest()));
    const std::vector<float> out = cellsOf(dest());
    ASSERT_EQ(out.size(), cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        // In the 8 x 6 terrain the second void value sits at row 3, column 4, index 28. It must
        // come out as -32766 although it lies far below MIN, since only VALUE records name voids.
        // Equality is exact because terrain rounds its cells.
        const float expected = cells[i] == -32767 ? kNoData : static_cast<float>(cells[i]);
        EXPECT_EQ(out[i], expected) << "cell " << i;
    }
}

TEST_F(PipelineTest, FailedRenameStillReturnsTrue) {
    const std::string source = writeTransfer(60, 50);
    sdts_test::TestFileSystem fileSystem;
    fileSystem.renameFails = true;
    MapSystem wgs84 = MakeMapSystem("EPSG:4326");
    ZlImportSDTS import;
    import.coorSys = wgs84.coorSys.get();
    import.reproject = true;
    // Only the return value is checked here, not which files remain.
    EXPECT_TRUE(import.ImportData(source, dest()));
}

TEST_F(PipelineTest, AnotherThreadPollsThroughoutAnImportWithReprojection) {
    // 420 rows make four blocks, which gives the poller more chances to look in during the copy.
    const std::string source = writeTransfer(400, 420);
    MapSystem wgs84 = MakeMapSystem("EPSG:4326");
    ZlImportSDTS import;
    import.coorSys = wgs84.coorSys.get();
    import.reproject = true;

    // The one variable both threads touch while the poller runs, hence atomic. The plain ones
    // below are written by the poller alone and read only after join, which makes its writes
    // visible.
    std::atomic<bool> running{true};
    std::set<std::string> descriptions;
    double highest = 0.0;
    bool outOfRange = false;
    std::thread poller([&] {
        while (running.load()) {
            const double p = import.GetProgress();
            outOfRange = outOfRange || p < 0.0 || p > 100.0;
            highest = std::max(highest, p);
            descriptions.insert(import.GetTaskDescription());
            import.GetTerminate();
        }
    });
    // The result is kept and checked after join: an ASSERT here could leave the test with the
    // thread still joinable, which ends the whole process.
    const bool ok = import.ImportData(source, dest());
    running = false;
    poller.join();
    EXPECT_TRUE(ok);
    EXPECT_FALSE(outOfRange);
    EXPECT_GT(highest, 0.0);
    // Whichever texts were caught must be complete stage names. Seeing both isn't required, since
    // that depends on timing.
    for (const std::string& d : descriptions) {
        EXPECT_TRUE(d == "SDTS DEM data importing..." || d == "Reprojecting Data...") << d;
    }
}

}  // namespace
