// The raster store: what SpatialAPI writes is read back with GDAL's API.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <random>

#include "base/ZlCreateFileException.h"
#include "base/ZlWriteFileException.h"
#include "engine/services/RasterReadBack.h"
#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"
#include "tests/common/TempDir.h"
#include "tests/host/HostTestSupport.h"

using namespace host_test;

namespace {

// Voids are scattered through every block: each row has one every 41 columns, as at row 0, column
// 0 and row 1, column 25 (7 + 75 = 82). The other values have fractions and differ from cell to
// cell, so a shifted or swapped tile shows as mismatches.
float cellValue(uint32_t r, uint32_t c) {
    if ((r * 7 + c * 3) % 41 == 0) return kNoData;
    return static_cast<float>(1500.0 + 0.37 * r - 0.11 * c + 3.0 * std::sin(r * 0.05 + c * 0.3));
}

class StoreTest : public ::testing::Test {
protected:
    sdts_test::TempDir dir;
};

TEST_F(StoreTest, BlocksOf128RowsReadBackCellForCellWithTheFullProfile) {
    // Neither side is a multiple of 128: the last block has 44 rows and the last column of tiles
    // only 4 columns, which brings the padding of partial tiles into the test.
    const GridLayout grid = utmGrid(260, 300);  // blocks 0-127, 128-255, 256-299
    const auto path = dir / "grid.tif";
    Utm12Records system;
    {
        auto store = makeStore(path, grid);
        ASSERT_TRUE(store);
        fillStore(*store, grid, cellValue);
        // The system is recorded after the last row and still has to reach the file.
        store->putCoorSystem(&system.geo);
        store->putProjection(&system.prj);
    }
    Dataset ds = openTiff(path);
    ASSERT_TRUE(ds);
    expectFileProfile(ds.get(), 260, 300, 128, 128);

    OGRSpatialReferenceH srs = GDALGetSpatialRef(ds.get());
    ASSERT_TRUE(srs);
    const OGRSpatialReference nad27utm12 = epsg(26712);
    // Compares the systems by meaning. Axis order is left out of it, since it says how coordinates
    // are listed and not where the cells lie.
    const char* criteria[] = {"CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS",
                              "IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", nullptr};
    EXPECT_TRUE(OGRSpatialReference::FromHandle(srs)->IsSame(&nad27utm12, criteria));

    const std::vector<float> cells = readCells(ds.get());
    ASSERT_EQ(cells.size(), 260u * 300u);
    // Counted and checked once, so that a fault in the layout does not print up to 78000 failures.
    size_t mismatches = 0;
    double lo = 1e300, hi = -1e300;
    for (uint32_t r = 0; r < 300; ++r) {
        for (uint32_t c = 0; c < 260; ++c) {
            const float v = cellValue(r, c);
            if (cells[r * 260 + c] != v) ++mismatches;
            // Voids stay out of the range, as they must in the minimum and maximum that the file's
            // reader reports.
            if (v != kNoData) lo = std::min(lo, double(v)), hi = std::max(hi, double(v));
        }
    }
    EXPECT_EQ(mismatches, 0u);

    engine::RasterFileInfo info;
    ASSERT_TRUE(engine::ReadRasterFileInfo(wide(path), info));
    EXPECT_EQ(info.crsName, "NAD27 / UTM zone 12N (EPSG:26712)");
    EXPECT_TRUE(info.hasValid);
    EXPECT_DOUBLE_EQ(info.minValue, lo);
    EXPECT_DOUBLE_EQ(info.maxValue, hi);
    EXPECT_EQ(info.compression, "DEFLATE");
    EXPECT_EQ(info.overviewCount, 0);
}

TEST_F(StoreTest, RowsStreamThroughWithoutGdalsBlockCache) {
    // The store compresses each block itself as it arrives: nothing waits in GDAL's cache,
    // so memory does not grow with the rows written.
    const GridLayout grid = utmGrid(1024, 640);
    auto store = makeStore(dir / "big.tif", grid);
    ASSERT_TRUE(store);
    std::vector<float> block(1024 * 128, 7.0f);
    // Five blocks of 128 rows make up the 640. Rows and columns are given as first and last, both
    // included: the first call covers rows 0 to 127 and columns 0 to 1023.
    for (uint32_t r = 0; r < 640; r += 128) {
        store->UpdateRect(0, r, r + 127, 0, 1023, block.data());
        EXPECT_TRUE(store->FreeCache());
        // Checked after every block and not just at the end, since a cache that filled and was
        // flushed later would pass a single check.
        EXPECT_EQ(GDALGetCacheUsed64(), 0) << "after the block at row " << r;
    }
    EXPECT_TRUE(store->Close());
    EXPECT_EQ(readCells(openTiff(dir / "big.tif").get()), std::vector<float>(1024 * 640, 7.0f));
}

TEST_F(StoreTest, RowsAreTakenWholeAndInOrderOnly) {
    // The rows stream into the file's tiles as they come: a rectangle that is not the next
    // whole rows cannot be written, and saying so beats losing it.
    GridLayout grid = utmGrid(40, 30);
    auto store = makeStore(dir / "rect.tif", grid);
    const std::vector<float> cells(40 * 30, 0.0f);
    EXPECT_THROW(store->UpdateRect(0, 10, 11, 20, 22, cells.data()), ZlWriteFileException)
        << "a patch inside the grid";
    EXPECT_THROW(store->UpdateRect(0, 0, 1, 0, 38, cells.data()), ZlWriteFileException)
        << "rows without their last column";
    // Accepted from row 0: the two refused calls above neither wrote anything nor moved the
    // store's position.
    EXPECT_TRUE(store->UpdateRect(0, 0, 9, 0, 39, cells.data()));
    EXPECT_THROW(store->UpdateRect(0, 0, 9, 0, 39, cells.data()), ZlWriteFileException)
        << "rows written again";
}

TEST_F(StoreTest, CloseNeedsEveryRowAndAStoreEndsOnce) {
    const GridLayout grid = utmGrid(40, 300);
    std::vector<float> block(40 * 128, 3.0f);
    {
        auto store = makeStore(dir / "short.tif", grid);
        store->UpdateRect(0, 0, 127, 0, 39, block.data());
        // Only 128 of the 300 rows have come, so the file cannot be completed and closing has to
        // say so.
        EXPECT_THROW(store->Close(), ZlWriteFileException);
    }
    // The file itself stays, at zero bytes, so it cannot be taken for a finished grid.
    EXPECT_EQ(std::filesystem::file_size(dir / "short.tif"), 0u) << "nothing of a failed store";
    {
        auto store = makeStore(dir / "discarded.tif", grid);
        fillStore(*store, grid, [](uint32_t, uint32_t) { return 1.0f; });
        // All 300 rows were written, yet discarding still leaves nothing of them.
        store->Discard();
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "discarded.tif"), 0u);
    auto store = makeStore(dir / "done.tif", grid);
    fillStore(*store, grid, [](uint32_t, uint32_t) { return 1.0f; });
    EXPECT_TRUE(store->Close());
    EXPECT_TRUE(store->Close()) << "closing again changes nothing";
    // The rectangle would be a valid first row; it is refused because the store has ended.
    EXPECT_THROW(store->UpdateRect(0, 0, 0, 0, 39, block.data()), ZlWriteFileException);
}

// The grid's size, the tile size asked for, and the block size expected in the file.
struct TilingCase {
    uint32_t width, height, tileWidth, tileHeight;
    int blockWidth, blockHeight;
};

class StoreTilingTest : public ::testing::TestWithParam<TilingCase> {};

// TIFF requires tile sides that are multiples of 16. A tile of 100 x 50 becomes 112 x 64, and 17
// becomes 32. A request of 1000 on a grid of 40 gives 48, so the tile is held to the grid's size
// before rounding, and a request of 0 on a grid of 5 x 3 gives 16.
TEST_P(StoreTilingTest, TilesAreRoundedUpToMultiplesOf16) {
    const TilingCase& t = GetParam();
    sdts_test::TempDir dir;
    GridLayout grid = utmGrid(t.width, t.height);
    grid.tileWidth = t.tileWidth;
    grid.tileHeight = t.tileHeight;
    const auto path = dir / "t.tif";
    {
        auto store = makeStore(path, grid);
        // The value grows along both axes, so the maximum belongs to the last cell: 49099 for the
        // grid of 100 x 50. Reading it back shows that the grid's far corner was stored whatever
        // the tile's padding.
        fillStore(*store, grid, [](uint32_t r, uint32_t c) { return float(r * 1000 + c); });
    }
    engine::RasterFileInfo info;
    ASSERT_TRUE(engine::ReadRasterFileInfo(wide(path), info));
    EXPECT_EQ(info.blockWidth, t.blockWidth);
    EXPECT_EQ(info.blockHeight, t.blockHeight);
    EXPECT_EQ(info.maxValue, (t.height - 1) * 1000.0 + t.width - 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreTilingTest,
                         ::testing::Values(TilingCase{100, 50, 100, 50, 112, 64},
                                           TilingCase{300, 200, 128, 128, 128, 128},
                                           TilingCase{20, 17, 20, 17, 32, 32},
                                           TilingCase{5, 3, 0, 0, 16, 16},
                                           TilingCase{40, 40, 1000, 1000, 48, 48}));

// The box holds the centres of the outermost cells; gt is the geotransform expected in the file,
// which starts at the outer corner.
struct GeoCase {
    const char* name;
    uint32_t width, height;
    ATBox box;
    double gt[6];
};

class StoreGeoreferenceTest : public ::testing::TestWithParam<GeoCase> {};

// Centres span one gap fewer than there are cells. In the regular case 3 columns from 100 to 160
// give 60 / 2 = 30 and 4 rows from 400 to 310 give 90 / 3 = 30, so the corner is 100 - 15 = 85 and
// 400 + 15 = 415. An axis with a single cell has no gap to divide by and borrows the other's
// spacing; with one cell in all the spacing is 1.
TEST_P(StoreGeoreferenceTest, OuterCornerLiesHalfACellOutsideTheCentres) {
    const GeoCase& g = GetParam();
    sdts_test::TempDir dir;
    GridLayout grid = utmGrid(g.width, g.height);
    grid.box = g.box;
    const auto path = dir / "g.tif";
    {
        auto store = makeStore(path, grid);
        fillStore(*store, grid, [](uint32_t, uint32_t) { return 1.0f; });
    }
    engine::RasterFileInfo info;
    ASSERT_TRUE(engine::ReadRasterFileInfo(wide(path), info));
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(info.geoTransform[i], g.gt[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreGeoreferenceTest,
    ::testing::Values(
        GeoCase{"regular", 3, 4, {100, 400, 160, 310}, {85, 30, 0, 415, 0, -30}},
        GeoCase{"unequal cells", 5, 3, {0, 20, 40, 0}, {-5, 10, 0, 25, 0, -10}},
        GeoCase{"one column takes the row spacing",
                1,
                4,
                {100, 400, 100, 310},
                {85, 30, 0, 415, 0, -30}},
        GeoCase{"one row takes the column spacing",
                3,
                1,
                {100, 400, 160, 400},
                {85, 30, 0, 415, 0, -30}},
        GeoCase{"one cell gets cells of 1", 1, 1, {100, 400, 100, 400}, {99.5, 1, 0, 400.5, 0, -1}},
        GeoCase{"a reversed axis takes the other's spacing",
                3,
                3,
                {160, 400, 100, 340},
                {145, 30, 0, 415, 0, -30}}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the spaces and apostrophes
        // of the labels are replaced.
        std::string name = info.param.name;
        for (char& ch : name) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can have.
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

// Covers which of the two recorded systems ends up in the file, and that the moment of recording
// makes no difference. A projection brings its geographic system along, so it suffices alone.
TEST_F(StoreTest, CoordinateSystemIsTheProjectionElseTheGeographicSystemElseNone) {
    Utm12Records utm;
    struct Case {
        const char* label;
        const GeoCoorSys* geo;
        const PrjCoorSys* prj;
        bool beforeLayout;
        const char* name;
    } cases[] = {
        {"both", &utm.geo, &utm.prj, false, "NAD27 / UTM zone 12N (EPSG:26712)"},
        {"geographic only", &utm.geo, nullptr, false, "NAD27 (EPSG:4267)"},
        {"projection only", nullptr, &utm.prj, false, "NAD27 / UTM zone 12N (EPSG:26712)"},
        {"none", nullptr, nullptr, false, ""},
        {"recorded before the map is laid out", &utm.geo, &utm.prj, true,
         "NAD27 / UTM zone 12N (EPSG:26712)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case uses the same name, so each Create also has to replace the file left by the
        // case before.
        const auto path = dir / "crs.tif";
        const GridLayout grid = utmGrid(20, 10);
        {
            // Built step by step and not by makeStore, because one case records its systems
            // between Create and AddMapBlank.
            auto store = std::make_unique<SpatialAPI>();
            ASSERT_TRUE(
                store->Create(wide(path), kSpatialDataGrid, nullptr, nullptr, false, false));
            if (c.beforeLayout) {
                store->putCoorSystem(c.geo);
                store->putProjection(c.prj);
            }
            // No void value is put into this description, which is why the file is expected to
            // declare none at the end.
            RasterInfo info(kObjectsFloatGrid);
            info.putExtent(grid.box);
            info.putMapWidth(grid.width);
            info.putMapHeight(grid.height);
            store->AddMapBlank(info);
            fillStore(*store, grid, [](uint32_t, uint32_t) { return 2.0f; });
            // A system recorded earlier and then cleared is not written.
            store->putCoorSystem(&utm.geo);
            // The last call counts, and null clears what was recorded. In the case without any
            // system the file must therefore not carry the NAD27 set one line above.
            store->putCoorSystem(c.geo);
            store->putProjection(c.prj);
        }
        engine::RasterFileInfo info;
        ASSERT_TRUE(engine::ReadRasterFileInfo(wide(path), info));
        EXPECT_EQ(info.crsName, c.name);
        EXPECT_EQ(info.crsWkt.empty(), std::string(c.name).empty());
        EXPECT_FALSE(info.hasNoData);
    }
}

// A refused Create returns false without throwing and leaves the store without a file name.
TEST_F(StoreTest, CreateFailsWhereTheFileCannotBeMade) {
    struct Case {
        const char* label;
        std::filesystem::path path;
        SpatialDataEnum kind;
    } cases[] = {
        {"missing directory", dir / "no" / "such" / "dir" / "g.tif", kSpatialDataGrid},
        {"a directory", dir.path(), kSpatialDataGrid},
        {"empty path", "", kSpatialDataGrid},
        {"other kind", dir / "kind.tif", 0x40201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SpatialAPI store;
        EXPECT_FALSE(store.Create(wide(c.path), c.kind, nullptr, nullptr, false, false));
        EXPECT_TRUE(store.getFileName().empty());
    }
    // A kind the store does not handle is refused without leaving an empty file, although this
    // path could have been written.
    EXPECT_FALSE(std::filesystem::exists(dir / "kind.tif"));
}

// The file exists before any map is laid out, so a path that cannot be written shows up before
// cells are produced. One store serves one file: the second Create is refused and makes nothing.
TEST_F(StoreTest, CreateMakesTheFileAtOnceAndOnlyOnce) {
    SpatialAPI store;
    ASSERT_TRUE(
        store.Create(wide(dir / "a.tif"), kSpatialDataGrid, L"Elevations", nullptr, false, false));
    EXPECT_TRUE(std::filesystem::exists(dir / "a.tif"));
    EXPECT_EQ(store.getFileName(), wide(dir / "a.tif"));
    EXPECT_FALSE(
        store.Create(wide(dir / "b.tif"), kSpatialDataGrid, nullptr, nullptr, false, false));
    EXPECT_FALSE(std::filesystem::exists(dir / "b.tif"));
}

// Wrong arguments, or a store without a file, are answered with false or -1. Calls that would lose
// cells or lay out a map the store cannot hold are thrown.
TEST_F(StoreTest, MisuseIsRefusedOrThrownNeverIgnored) {
    const GridLayout grid = utmGrid(20, 10);
    // Exactly one grid of cells. The calls that reach past the last row or column must be refused
    // before the buffer is read, as they would run beyond its end.
    std::vector<float> cells(20 * 10, 1.0f);
    {
        SpatialAPI store;  // no Create
        RasterInfo info(kObjectsFloatGrid);
        EXPECT_EQ(store.AddMapBlank(info), -1);
        EXPECT_FALSE(store.UpdateRect(0, 0, 0, 0, 0, cells.data()));
    }
    {
        SpatialAPI store;
        ASSERT_TRUE(
            store.Create(wide(dir / "m.tif"), kSpatialDataGrid, nullptr, nullptr, false, false));
        // Cells written to a store whose map was never laid out would be lost.
        EXPECT_THROW(store.UpdateRect(0, 0, 0, 0, 0, cells.data()), ZlWriteFileException);
        // Width and height were never put, so there is no grid to lay out.
        RasterInfo empty(kObjectsFloatGrid);
        EXPECT_THROW(store.AddMapBlank(empty), ZlCreateFileException);
        RasterInfo otherKind(0x40201);
        otherKind.putMapWidth(5);
        otherKind.putMapHeight(5);
        EXPECT_THROW(store.AddMapBlank(otherKind), ZlCreateFileException);
    }
    auto store = makeStore(dir / "r.tif", grid);
    EXPECT_EQ(store->AddMapBlank(RasterInfo(kObjectsFloatGrid)), -1) << "second map";
    EXPECT_FALSE(store->UpdateRect(1, 0, 0, 0, 0, cells.data())) << "map 1";
    // Bounds are inclusive and count from 0, so the last valid row is 9 and the last valid column
    // 19.
    EXPECT_FALSE(store->UpdateRect(0, 0, 10, 0, 19, cells.data())) << "row 10 of 10";
    EXPECT_FALSE(store->UpdateRect(0, 0, 9, 0, 20, cells.data())) << "column 20 of 20";
    EXPECT_FALSE(store->UpdateRect(0, 5, 4, 0, 19, cells.data())) << "rows reversed";
    EXPECT_FALSE(store->UpdateRect(0, 0, 9, 0, 19, nullptr)) << "no cells";
    // The full grid is still taken from row 0, so none of the refusals used up a row or ended the
    // store.
    EXPECT_TRUE(store->UpdateRect(0, 0, 9, 0, 19, cells.data()));
}

// A grid of voids alone is a valid file without a range of values, whereas a file that is no
// GeoTIFF, or no file at all, makes the reader return false.
TEST_F(StoreTest, ReadBackOfAnEmptyGridHasNoValidCellsAndOtherFilesAreRefused) {
    const GridLayout grid = utmGrid(20, 10);
    {
        auto store = makeStore(dir / "empty.tif", grid);
        fillStore(*store, grid, [](uint32_t, uint32_t) { return kNoData; });
    }
    engine::RasterFileInfo info;
    ASSERT_TRUE(engine::ReadRasterFileInfo(wide(dir / "empty.tif"), info));
    EXPECT_FALSE(info.hasValid);
    EXPECT_EQ(info.width, 20);

    std::ofstream(dir / "8821CEL0.DDF") << "not a GeoTIFF";
    engine::RasterFileInfo untouched;
    // A marker that a refused read must leave alone, so a caller keeps what it had.
    untouched.width = 7;
    EXPECT_FALSE(engine::ReadRasterFileInfo(wide(dir / "8821CEL0.DDF"), untouched));
    EXPECT_FALSE(engine::ReadRasterFileInfo(wide(dir / "missing.tif"), untouched));
    EXPECT_EQ(untouched.width, 7);
}

// Writes past RLIMIT_FSIZE fail with EFBIG (SIGXFSZ ignored): the store must throw, not report
// a truncated file as written. Runs in a child process so the limit stays there; the exit code
// says what happened (0: thrown with the path, 1: not thrown, 2: thrown without detail).
int writeUnderFileSizeLimit(const std::filesystem::path& path) {
    // By default this signal ends the process at the first write past the limit; ignored, the
    // write returns an error that the store can report.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    // The limit is 262144 bytes. An unprivileged process cannot raise its hard limit again, one
    // more reason to set it only in the child.
    limit.rlim_cur = limit.rlim_max = 256 * 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    const GridLayout grid = utmGrid(1024, 1024);
    // Noise hardly compresses: the 4 MiB of cells stay far above the limit even after DEFLATE,
    // while a smooth grid might fit under it. The fixed seed makes every run write the same cells.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-1e6f, 1e6f);
    // The failure may surface while rows are written or only when the store closes, so both are
    // inside the block.
    try {
        auto store = makeStore(path, grid);
        fillStore(*store, grid, [&](uint32_t, uint32_t) { return noise(random); });
        store->Close();
    } catch (const ZlWriteFileException& e) {
        // The conditional applies to the whole conjunction: 0 needs both the right path and a
        // detail text.
        return e.path() == path.string() && !e.detail().empty() ? 0 : 2;
    }
    return 1;
}

// The child passes its status to _Exit, and 0 is the only one accepted. Its clean-up takes an
// error code, so a directory that cannot be removed does not throw and change that result.
TEST_F(StoreTest, WriteFailureIsThrown) {
    // The store's worker threads do not survive a plain fork: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto path = dir / "limited.tif";
    // The child runs the test afresh, its own directory with it, which it removes itself: it
    // ends without running destructors.
    EXPECT_EXIT(
        {
            const int status = writeUnderFileSizeLimit(path);
            std::error_code ec;
            std::filesystem::remove_all(dir.path(), ec);
            std::_Exit(status);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
