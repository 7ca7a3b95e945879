// The streaming COG writer: what it writes is checked by GDAL's COG validator, read back with
// GDAL's API and compared with what GDAL itself computes (gdaladdo's AVERAGE overviews, exact
// statistics) and writes (gdal_translate -of COG); failures, stops and aborts leave nothing.
#include <gtest/gtest.h>

#include <cpl_string.h>
#include <gdal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

#include "base/ZlWriteFileException.h"
#include "engine/cog/CogLayout.h"
#include "engine/cog/CogWriter.h"
#include "engine/cog/WorkerPool.h"
#include "engine/gdal/Gdal.h"
#include "tests/common/HostProbes.h"
#include "tests/common/TempDir.h"
#include "tests/host/CogSupport.h"
#include "tests/host/HostTestSupport.h"

using namespace cog_test;
namespace fs = std::filesystem;

namespace {

// EPSG 26712 is NAD27 / UTM zone 12N, given as WKT text because that is the form setCrs() is
// handed.
std::string utm12Wkt() {
    return engine::toWkt(host_test::epsg(26712));
}

// Float rounding: the two sides may sum in another order.
bool close(float a, float b) {
    // Equal values pass first, so two zeros, or two voids of -99999, never depend on the
    // tolerance.
    if (a == b) return true;
    // The tolerance grows with the larger magnitude: near 1650 m it is about 0.0008 m. A void
    // against a real height differs by some 100000 and fails, and a NaN on either side fails too,
    // since comparisons with it are false.
    return std::fabs(a - b) <= 4 * FLT_EPSILON * std::max(std::fabs(a), std::fabs(b));
}

// Files in dir other than keep, and descriptors of this process that point into dir.
std::vector<std::string> leftovers(const fs::path& dir, const fs::path& keep) {
    // Both kinds of trace go into one list, so a test can compare it with an empty vector and a
    // failure prints the names found.
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path() != keep) found.push_back(entry.path().string());
    }
    // A file that was unlinked while still open has no directory entry, but Linux still shows its
    // old path as the target of the descriptor's link. This loop finds such files. It does not
    // exempt keep, so a destination left open is reported as well.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // The error code form is used because a descriptor can vanish between the listing and the
        // read, the one that lists the directory included; such an entry is passed over instead of
        // throwing.
        const fs::path target = fs::read_symlink(entry.path(), ec);
        // The added slash keeps a sibling directory whose name merely begins with dir's name from
        // matching.
        if (!ec && target.string().rfind(dir.string() + "/", 0) == 0) {
            found.push_back("open: " + target.string());
        }
    }
    return found;
}

void requireValidator() {
    if (haveValidator()) return;
    if (onCi()) FAIL() << "python3-gdal is missing (the COG validator)";
    GTEST_SKIP() << "python3-gdal is missing: the COG validator cannot run";
}

void requireGdalTranslate() {
    if (haveGdalTranslate()) return;
    if (onCi()) FAIL() << "gdal-bin is missing (gdal_translate)";
    GTEST_SKIP() << "gdal-bin is missing: gdal_translate cannot run";
}

// A tiled GeoTIFF of the cells made by GDAL, with gdaladdo's AVERAGE overviews of factors.
void gdalReference(const fs::path& path, const std::vector<float>& cells, uint32_t width,
                   uint32_t height, uint32_t tile, const std::vector<int>& factors) {
    // The driver has to be registered before GDALGetDriverByName can find it below.
    GDALRegister_GTiff();
    char** options = nullptr;
    // CSLSetNameValue may reallocate the list, so its result must replace the old pointer at each
    // call. The list belongs to this function until CSLDestroy.
    options = CSLSetNameValue(options, "TILED", "YES");
    options = CSLSetNameValue(options, "BLOCKXSIZE", std::to_string(tile).c_str());
    options = CSLSetNameValue(options, "BLOCKYSIZE", std::to_string(tile).c_str());
    GDALDatasetH ds =
        GDALCreate(GDALGetDriverByName("GTiff"), path.string().c_str(), static_cast<int>(width),
                   static_cast<int>(height), 1, GDT_Float32, options);
    CSLDestroy(options);
    // ASSERT leaves only this function. The caller notices a missing reference when it opens the
    // file and tests the handle.
    ASSERT_TRUE(ds);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    // The no-data value must be set before the overviews are built, or AVERAGE would blend -99999
    // into the cells beside a void.
    GDALSetRasterNoDataValue(band, kNoData);
    // GDALRasterIO takes a non-const buffer for both directions; with GF_Write it only reads from
    // it, which is why the const_cast does no harm.
    ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, 0, static_cast<int>(width), static_cast<int>(height),
                           const_cast<float*>(cells.data()), static_cast<int>(width),
                           static_cast<int>(height), GDT_Float32, 0, 0),
              CE_None);
    // A grid that fits one tile has no levels to build. GDAL takes an empty list as a request to
    // remove overviews, so the call is left out.
    if (!factors.empty()) {
        ASSERT_EQ(
            GDALBuildOverviews(ds, "AVERAGE", static_cast<int>(factors.size()),
                               const_cast<int*>(factors.data()), 0, nullptr, nullptr, nullptr),
            CE_None);
    }
    // Closing flushes the cells and overviews to disk; the caller opens the same path again right
    // afterwards.
    GDALClose(ds);
}

// One grid of the parameterised test. rowsPerBlock is how many rows go into each writeRows() call,
// which must not affect the file's contents.
struct GridCase {
    const char* name;
    uint32_t width;
    uint32_t height;
    uint32_t rowsPerBlock;
    bool scatteredVoids;
    int overviews;  // levels expected
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in GridCase's namespace;
// without it a failing case would be printed as raw bytes.
void PrintTo(const GridCase& grid, std::ostream* os) {
    *os << grid.name << " " << grid.width << " x " << grid.height;
}

class CogWriterGrid : public ::testing::TestWithParam<GridCase> {
protected:
    sdts_test::TempDir dir;
};

// The file is a valid COG in the store's profile; its cells, overview levels and statistics
// are what GDAL reads, computes with gdaladdo and computes exactly from the file.
TEST_P(CogWriterGrid, IsAValidCogMatchingGdal) {
    const GridCase& grid = GetParam();
    const fs::path path = dir / "grid.tif";
    const std::vector<float> cells = terrain(grid.width, grid.height, grid.scatteredVoids);
    {
        engine::CogWriter writer(path.string(), profileOf(grid.width, grid.height),
                                 engine::gdalCogEncoding());
        writer.setCrs(utm12Wkt());
        writeAll(writer, cells, grid.rowsPerBlock);
        ASSERT_TRUE(writer.finish(true, nullptr, nullptr));
        EXPECT_EQ(writer.overviewCount(), static_cast<uint32_t>(grid.overviews));
    }

    host_test::Dataset ds = host_test::openTiff(path);
    ASSERT_TRUE(ds);
    GDALRasterBandH band = GDALGetRasterBand(ds.get(), 1);
    // A side shorter than 128 gets a single tile, rounded up to the multiple of 16 that TIFF
    // demands: 100 gives 115 / 16 * 16 = 112, and 80 stays 80. A side of 700 is capped at 128.
    const uint32_t tileX = std::min(128u, (grid.width + 15) / 16 * 16);
    const uint32_t tileY = std::min(128u, (grid.height + 15) / 16 * 16);
    host_test::expectFileProfile(ds.get(), static_cast<int>(grid.width),
                                 static_cast<int>(grid.height), static_cast<int>(tileX),
                                 static_cast<int>(tileY));

    // The comparison is exact, voids included: DEFLATE and the predictor lose nothing, and the
    // voids are -99999 and not NaN, so == holds for them.
    EXPECT_EQ(host_test::readCells(ds.get()), cells) << "cells read back";

    // gdaladdo's levels on a tiled copy of the same cells made by GDAL.
    ASSERT_EQ(GDALGetOverviewCount(band), grid.overviews);
    // Level l is reduced by 2 << l, so three levels ask GDAL for the factors 2, 4 and 8.
    std::vector<int> factors;
    for (int l = 0; l < grid.overviews; ++l)
        factors.push_back(2 << l);
    const fs::path reference = dir / "reference.tif";
    // The reference uses square tiles of tileX even where tileY is smaller. Only whole levels are
    // compared, so its tile shape does not matter.
    gdalReference(reference, cells, grid.width, grid.height, tileX, factors);
    host_test::Dataset ref = host_test::openTiff(reference);
    ASSERT_TRUE(ref);
    for (int l = 0; l < grid.overviews; ++l) {
        GDALRasterBandH ours = GDALGetOverview(band, l);
        GDALRasterBandH theirs = GDALGetOverview(GDALGetRasterBand(ref.get(), 1), l);
        // Sizes must agree before cells are compared by index, because a differing width would
        // shift every later row. Odd sizes round up: a width of 343 gives 172, then 86.
        ASSERT_EQ(GDALGetRasterBandXSize(ours), GDALGetRasterBandXSize(theirs)) << "level " << l;
        ASSERT_EQ(GDALGetRasterBandYSize(ours), GDALGetRasterBandYSize(theirs)) << "level " << l;
        int blockX = 0, blockY = 0;
        GDALGetBlockSize(ours, &blockX, &blockY);
        // The overview levels keep the tile width of the full grid, even when the level itself is
        // narrower than one tile.
        EXPECT_EQ(blockX, static_cast<int>(tileX));
        const std::vector<float> a = host_test::readCells(ds.get(), l);
        const std::vector<float> b = host_test::readCells(ref.get(), l);
        ASSERT_EQ(a.size(), b.size());
        size_t differ = 0;
        // a.size() stands for no difference found yet. The message below tests for it before using
        // first as an index.
        size_t first = a.size();
        for (size_t i = 0; i < a.size(); ++i) {
            if (!close(a[i], b[i])) {
                if (first == a.size()) first = i;
                ++differ;
            }
        }
        EXPECT_EQ(differ, 0u) << "level " << l << ", first at " << first << ": "
                              << (first < a.size() ? a[first] : 0) << " vs "
                              << (first < b.size() ? b[first] : 0);
    }

    // The statistics recorded equal GDAL's exact ones of the file.
    double minimum = 0, maximum = 0, mean = 0, stddev = 0;
    // FALSE refuses an approximation, so GDAL reads the full grid and not an overview or a sample.
    ASSERT_EQ(GDALComputeRasterStatistics(band, FALSE, &minimum, &maximum, &mean, &stddev, nullptr,
                                          nullptr),
              CE_None);
    // A missing item becomes NaN, which equals nothing and is near nothing, so the expectations
    // below fail for it instead of reading a null pointer.
    const auto item = [&](const char* key) {
        const char* v = GDALGetMetadataItem(band, key, nullptr);
        return v ? std::atof(v) : std::nan("");
    };
    EXPECT_EQ(item("STATISTICS_MINIMUM"), minimum);
    EXPECT_EQ(item("STATISTICS_MAXIMUM"), maximum);
    EXPECT_NEAR(item("STATISTICS_MEAN"), mean, 1e-9 * std::fabs(mean));
    EXPECT_NEAR(item("STATISTICS_STDDEV"), stddev, 1e-9 * stddev);
    size_t valid = 0;
    for (float v : cells)
        valid += v != kNoData;
    // The tolerance is in percentage points: for the 350000 cells of the 700 x 500 grid, 0.01 is
    // 35 cells.
    EXPECT_NEAR(item("STATISTICS_VALID_PERCENT"), 100.0 * valid / cells.size(), 0.01);

    requireValidator();
    std::string report;
    EXPECT_EQ(validate(path, report), 0) << report;
}

// The expected levels follow from halving, rounded up, until both sides are at most 128: 700 x 500
// goes to 350 x 250, 175 x 125 and 88 x 63, so 3. Blocks of 37 rows do not line up with the tiles:
// rows 111 to 147 cross the tile border at 128, and the last block of the 1100 rows holds only 27.
INSTANTIATE_TEST_SUITE_P(
    Grids, CogWriterGrid,
    ::testing::Values(GridCase{"WithOverviews", 700, 500, 128, false, 3},
                      GridCase{"OneTile", 100, 80, 128, false, 0},
                      GridCase{"NonSquareInOddBlocks", 150, 1100, 37, false, 4},
                      GridCase{"OddSizesWithVoids", 343, 471, 128, true, 2},
                      GridCase{"OddSizesRowByRow", 333, 203, 1, true, 2}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return info.param.name; });

class CogWriterTest : public ::testing::Test {
protected:
    sdts_test::TempDir dir;
};

TEST_F(CogWriterTest, MetadataDescriptionAndUnitReadBack) {
    const fs::path path = dir / "meta.tif";
    const std::vector<float> cells = terrain(60, 40);
    engine::CogWriter writer(path.string(), profileOf(60, 40), engine::gdalCogEncoding());
    // The value holds characters that XML reserves, so it reads back unchanged only if the
    // escaping matches what GDAL undoes.
    writer.setMetadataItem("SOURCE", "transfer 8821 <\"DEM\"> & more");
    writer.setMetadataItem("IMPORTED_BY", "sdts-import");
    writer.setBandDescription("Elevation");
    writer.setUnitType("metre");
    writeAll(writer, cells);
    ASSERT_TRUE(writer.finish(true, nullptr, nullptr));

    host_test::Dataset ds = host_test::openTiff(path);
    ASSERT_TRUE(ds);
    const char* source = GDALGetMetadataItem(ds.get(), "SOURCE", nullptr);
    EXPECT_STREQ(source ? source : "", "transfer 8821 <\"DEM\"> & more");
    const char* importer = GDALGetMetadataItem(ds.get(), "IMPORTED_BY", nullptr);
    EXPECT_STREQ(importer ? importer : "", "sdts-import");
    GDALRasterBandH band = GDALGetRasterBand(ds.get(), 1);
    EXPECT_STREQ(GDALGetDescription(band), "Elevation");
    EXPECT_STREQ(GDALGetRasterUnitType(band), "metre");
    EXPECT_TRUE(GDALGetMetadataItem(band, "STATISTICS_MEAN", nullptr));
    EXPECT_TRUE(GDALGetSpatialRef(ds.get()) == nullptr) << "no system was set";
}

// The GDAL_METADATA and GDAL_NODATA tags are GDAL's own bytes for the same items.
TEST_F(CogWriterTest, MetadataTagsAreThoseGdalWrites) {
    // b is given before A and must come out after it, so the items are sorted. Values are escaped
    // twice: < becomes &lt; and then &amp;lt;, as the expected text shows.
    const engine::MetadataItems dataset = {{"b", "x & y"}, {"A", "<1>"}};
    const engine::MetadataItems band = {{"STATISTICS_MINIMUM", "1"}};
    const std::string xml = engine::gdalMetadataXml(dataset, band, "metre", "Elevation");
    EXPECT_EQ(xml,
              "<GDALMetadata>\n"
              "  <Item name=\"A\">&amp;lt;1&amp;gt;</Item>\n"
              "  <Item name=\"b\">x &amp;amp; y</Item>\n"
              "  <Item name=\"STATISTICS_MINIMUM\" sample=\"0\">1</Item>\n"
              "  <Item name=\"UNITTYPE\" sample=\"0\" role=\"unittype\">metre</Item>\n"
              "  <Item name=\"DESCRIPTION\" sample=\"0\" role=\"description\">Elevation</Item>\n"
              "</GDALMetadata>\n");
    // With no items, unit or description the result is an empty string, not an empty GDALMetadata
    // element.
    EXPECT_EQ(engine::gdalMetadataXml({}, {}, "", ""), "");
}

// No more than 3 % larger than gdal_translate -of COG of the same cells.
TEST_F(CogWriterTest, SizeComparesWithGdalTranslate) {
    requireGdalTranslate();
    const uint32_t width = 1000, height = 900;
    const std::vector<float> cells = terrain(width, height, true);
    const fs::path ours = dir / "ours.tif";
    {
        engine::CogWriter writer(ours.string(), profileOf(width, height),
                                 engine::gdalCogEncoding());
        writeAll(writer, cells);
        ASSERT_TRUE(writer.finish(true, nullptr, nullptr));
    }
    // This also writes cells.hdr beside the .bil, from which gdal_translate learns the size, cell
    // type and no-data value.
    writeRaw(dir / "cells.bil", cells, width, height);
    std::string output;
    ASSERT_EQ(run(gdalCogCommand(dir / "cells.bil", dir / "gdal.tif", false), &output), 0)
        << output;
    const auto ourSize = fs::file_size(ours);
    const auto gdalSize = fs::file_size(dir / "gdal.tif");
    // At the level the writer uses the tiles are GDAL's bytes: the files differ only in their
    // directories (GDAL's rounding of overview sizes, its structural metadata).
    EXPECT_LE(ourSize, gdalSize * 1.005) << ourSize << " bytes against GDAL's " << gdalSize;
}

TEST_F(CogWriterTest, SameBytesWithOneAndSeveralThreads) {
    const uint32_t width = 900, height = 700;
    const std::vector<float> cells = terrain(width, height, true);
    std::vector<std::string> files;
    for (unsigned threads : {1u, 7u}) {
        engine::WorkerPool pool(threads);
        const fs::path path = dir / ("t" + std::to_string(threads) + ".tif");
        engine::CogProfile profile = profileOf(width, height);
        // The cells take 900 * 700 * 4 = 2.52 MB, far above this budget of 204800 bytes, so the
        // order of tiles in the spill is put to the test too.
        profile.memoryBudget = 200 * 1024;  // part of the tiles goes through the spill
        engine::CogWriter writer(path.string(), profile, engine::gdalCogEncoding(), &pool);
        writer.setCrs(utm12Wkt());
        writer.setMetadataItem("SOURCE", "x");
        writeAll(writer, cells, 50);
        ASSERT_TRUE(writer.finish(true, nullptr, nullptr));
        std::ifstream in(path, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Two empty files would compare equal and prove nothing.
    ASSERT_FALSE(files[0].empty());
    // EXPECT_TRUE on the comparison keeps a failure from printing both binary files, as EXPECT_EQ
    // would.
    EXPECT_TRUE(files[0] == files[1]) << "the file depends on the number of threads";
}

// BigTIFF is taken once an offset passes 32 bits; a BigTIFF COG is as valid as a classic one.
TEST_F(CogWriterTest, BigTiffWhenOffsetsNeedItAndValidAsWell) {
    // 0xFFFFFFFF is the largest offset that a classic TIFF's 32-bit fields can hold; one more
    // needs BigTIFF.
    EXPECT_FALSE(engine::CogLayout::needsBigTiff(0xFFFFFFFFull));
    EXPECT_TRUE(engine::CogLayout::needsBigTiff(0x100000000ull));
    // The layout is computed from tile sizes alone, so a file of several gigabytes can be tried
    // without writing any tile.
    engine::CogLayout::Level huge;
    huge.width = 70000;
    huge.height = 70000;
    // 70000 / 128 is 546.9, hence 547 tiles a side and 299209 in all. At 16000 bytes each they
    // pass the limit of 4294967296 bytes; at 12000 they stay below it.
    huge.tileSizes.assign(547 * 547, 16000);  // 4.8 GB of tiles
    EXPECT_TRUE(engine::CogLayout(128, 128, {huge}, {}).bigTiff());
    huge.tileSizes.assign(547 * 547, 12000);  // 3.6 GB
    EXPECT_FALSE(engine::CogLayout(128, 128, {huge}, {}).bigTiff());

    const fs::path path = dir / "big.tif";
    const std::vector<float> cells = terrain(300, 260, true);
    engine::CogProfile profile = profileOf(300, 260);
    // This forces the format on a small grid, so a real BigTIFF can be read back and validated
    // cheaply.
    profile.alwaysBigTiff = true;
    engine::CogWriter writer(path.string(), profile, engine::gdalCogEncoding());
    writer.setCrs(utm12Wkt());
    writeAll(writer, cells);
    ASSERT_TRUE(writer.finish(true, nullptr, nullptr));
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    // After the two byte-order marks comes the version: 43 for BigTIFF, 42 for classic. In a
    // little-endian file its low byte is at index 2.
    EXPECT_EQ(magic[2], 43) << "not a BigTIFF";
    host_test::Dataset ds = host_test::openTiff(path);
    ASSERT_TRUE(ds);
    EXPECT_EQ(host_test::readCells(ds.get()), cells);
    // 300 x 260 halves to 150 x 130 and then 75 x 65, which fits one tile.
    EXPECT_EQ(GDALGetOverviewCount(GDALGetRasterBand(ds.get(), 1)), 2);
    requireValidator();
    std::string report;
    EXPECT_EQ(validate(path, report), 0) << report;
}

TEST_F(CogWriterTest, RowsOutOfOrderAndAnEarlyFinishAreRefused) {
    const std::vector<float> cells = terrain(40, 30);
    engine::CogWriter writer((dir / "order.tif").string(), profileOf(40, 30),
                             engine::gdalCogEncoding());
    // The first block has to start at row 0. Each kind of misuse gets its own writer and file, so
    // that an earlier refusal does not colour the next.
    EXPECT_THROW(writer.writeRows(1, 2, cells.data()), ZlWriteFileException);
    engine::CogWriter second((dir / "order2.tif").string(), profileOf(40, 30),
                             engine::gdalCogEncoding());
    second.writeRows(0, 10, cells.data());
    // Row 10 is the next one due; starting at 5 would write rows 5 to 9 twice.
    EXPECT_THROW(second.writeRows(5, 10, cells.data()), ZlWriteFileException);
    engine::CogWriter third((dir / "order3.tif").string(), profileOf(40, 30),
                            engine::gdalCogEncoding());
    third.writeRows(0, 10, cells.data());
    // The start is right, but 10 + 21 = 31 rows exceed the height of 30.
    EXPECT_THROW(third.writeRows(10, 21, cells.data()), ZlWriteFileException) << "past the end";
    EXPECT_THROW(third.finish(true, nullptr, nullptr), ZlWriteFileException) << "rows missing";
}

// A stop during finish() and an abort() leave an empty destination and no temporary file.
TEST_F(CogWriterTest, StopDuringFinishAndAbortLeaveNothing) {
    const uint32_t width = 1500, height = 1200;
    // A fixed seed gives the same cells, and so the same amount of output, on each run with the
    // same library.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1e4f, 1e4f);
    std::vector<float> cells(size_t{width} * height);
    for (float& v : cells)
        v = noise(random);  // incompressible: 7 MB of tiles
    engine::CogProfile profile = profileOf(width, height);
    // With 1 MiB for about 7 MB of tiles the writer has to spill, so there is a temporary file
    // whose removal can be checked.
    profile.memoryBudget = 1 << 20;

    const fs::path stopped = dir / "stopped.tif";
    // The destination starts with content, so a size of 0 afterwards shows that it was emptied and
    // not merely left alone.
    std::ofstream(stopped) << "an older file";
    // finish() reports percent here, hence the division by 100 in the observer. The start value of
    // -1 cannot pass the 0.2 threshold.
    std::atomic<double> progress{-1.0};
    double stoppedAt = -1.0;
    // The lambda refers to stop while stop is still being constructed. That works because it runs
    // only at a later poll, when the object is complete.
    sdts_test::ObservedStop stop([&] {
        const double fraction = progress.load() / 100.0;
        // Testing the flag first keeps stoppedAt at the fraction where the stop was asked for,
        // however many polls follow.
        if (!stop && fraction > 0.2) {
            stoppedAt = fraction;
            stop = true;
        }
    });
    {
        engine::CogWriter writer(stopped.string(), profile, engine::gdalCogEncoding());
        writeAll(writer, cells);
        // A stop is an ordinary outcome: finish() returns false and does not throw.
        EXPECT_FALSE(writer.finish(true, &progress, &stop));
    }
    // This also proves that the observer ran and set the flag, as stoppedAt starts at -1.
    EXPECT_GT(stoppedAt, 0.2);
    EXPECT_LT(stoppedAt, 1.0) << "the flag was only seen at the end";
    EXPECT_LT(progress.load(), 100.0);
    EXPECT_EQ(fs::file_size(stopped), 0u);
    EXPECT_EQ(leftovers(dir.path(), stopped), std::vector<std::string>());
    // leftovers() exempts a single file, so this one must go before the abort case is checked in
    // the same directory.
    fs::remove(stopped);

    const fs::path aborted = dir / "aborted.tif";
    std::ofstream(aborted) << "an older file";
    engine::CogWriter writer(aborted.string(), profile, engine::gdalCogEncoding());
    // 900 of the 1200 rows are 5.4 MB of cells, enough to exceed the budget before finish() is
    // ever called.
    writer.writeRows(0, 900, cells.data());
    // Without this check the empty list after abort() could simply mean that no temporary file had
    // existed.
    EXPECT_FALSE(leftovers(dir.path(), aborted).empty()) << "the tiles should have spilled";
    writer.abort();
    EXPECT_EQ(fs::file_size(aborted), 0u);
    EXPECT_EQ(leftovers(dir.path(), aborted), std::vector<std::string>());
    // Row 900 would be the next in order, so the refusal comes from the abort and not from the row
    // number.
    EXPECT_THROW(writer.writeRows(900, 1, cells.data()), ZlWriteFileException);
}

// Under RLIMIT_FSIZE (SIGXFSZ ignored) writes fail with EFBIG: thrown with the path and the
// system's reason, the destination emptied, no temporary file left. In a child process so the
// limit stays there; the exit code says what happened.
int writeUnderFileSizeLimit(const fs::path& dir, size_t memoryBudget) {
    // By default SIGXFSZ ends the process; once it is ignored, the write call returns EFBIG and
    // the writer's own error path runs.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    // Lowering the hard limit as well cannot be undone by an ordinary process, one more reason to
    // do this in a child.
    limit.rlim_cur = limit.rlim_max = 256 * 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    // The cells come to 1024 * 1024 * 4 bytes = 4 MiB, 16 times the limit, and random values
    // hardly compress.
    const uint32_t size = 1024;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-1e6f, 1e6f);
    std::vector<float> cells(size_t{size} * size);
    for (float& v : cells)
        v = noise(random);
    const fs::path path = dir / "limited.tif";
    try {
        engine::CogProfile profile = profileOf(size, size);
        profile.memoryBudget = memoryBudget;
        engine::CogWriter writer(path.string(), profile, engine::gdalCogEncoding());
        writeAll(writer, cells);
        writer.finish(true, nullptr, nullptr);
    } catch (const ZlWriteFileException& e) {
        // Each broken promise has its own exit code, so the failed death test tells which one it
        // was; 1, after the try block, means that nothing was thrown.
        if (e.path() != path.string()) return 2;
        // The error number rides in the exception; the message tells it once.
        if (e.systemError() != EFBIG) return 3;
        if (std::string(e.what()).find(std::strerror(EFBIG)) == std::string::npos) return 6;
        // Both an empty destination and an absent one are accepted.
        if (fs::exists(path) && fs::file_size(path) != 0) return 4;
        // The writer lives inside the try block, so its destructor has run by now and what is
        // still found here would stay behind.
        if (!leftovers(dir, path).empty()) return 5;
        return 0;
    }
    return 1;
}

TEST_F(CogWriterTest, FileSizeLimitIsThrownAndLeavesNothing) {
    // The threadsafe style starts the test program anew for the child instead of only forking,
    // which matters in a process that may already have worker threads. The 16 MiB budget below
    // holds all 4 MiB of tiles until finish(); 64 KiB does not.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The destination fails at finish(); the spill fails while the rows stream in.
    for (size_t budget : {size_t{16} << 20, size_t{64} << 10}) {
        // The child runs the test afresh, its own directory with it, which it removes itself:
        // it ends without running destructors.
        EXPECT_EXIT(
            {
                const int status = writeUnderFileSizeLimit(dir.path(), budget);
                std::error_code ec;
                std::filesystem::remove_all(dir.path(), ec);
                std::_Exit(status);
            },
            ::testing::ExitedWithCode(0), "")
            << "memory budget " << budget;
    }
}

TEST(WorkerPoolTest, ChainsKeepOrderFailuresReachWaitAndCancelDrops) {
    engine::WorkerPool pool(4);
    {
        engine::TaskGroup group(pool);
        engine::TaskChain chain(group);
        // The vector has no lock: it relies on the chain running one task at a time, in the order
        // posted, even though the pool has 4 threads.
        std::vector<int> seen;
        std::atomic<int> inside{0};
        bool overlapped = false;
        for (int i = 0; i < 300; ++i) {
            chain.post([&, i] {
                // fetch_add returns the count before the addition, so anything but 0 means that
                // another task of the chain is still inside.
                overlapped |= inside.fetch_add(1) != 0;
                seen.push_back(i);
                inside.fetch_sub(1);
            });
        }
        // The tasks hold references to the locals of this block, so they must be finished before
        // the results are read and the block ends.
        group.wait();
        EXPECT_FALSE(overlapped);
        ASSERT_EQ(seen.size(), 300u);
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(seen[i], i);
    }
    {
        engine::TaskGroup group(pool);
        std::atomic<int> ran{0};
        group.run([] { throw std::runtime_error("task failed"); });
        // The exception is thrown on a pool thread, kept by the group and thrown again here, in
        // the thread that waits.
        EXPECT_THROW(group.wait(), std::runtime_error);
        EXPECT_NO_THROW(group.wait()) << "a failure is reported once";
        EXPECT_TRUE(group.cancelled());
        // The failure has cancelled the group for good: a task added afterwards is dropped, and
        // wait() still returns.
        group.run([&] { ++ran; });
        group.wait();
        EXPECT_EQ(ran.load(), 0);
    }
    {
        // Every thread held at a gate, a hundred tasks queued behind them, then cancel().
        engine::TaskGroup group(pool);
        std::mutex mutex;
        std::condition_variable gate;
        bool open = false;
        std::atomic<unsigned> held{0};
        std::atomic<int> ran{0};
        // One blocking task for each thread leaves none free to take the tasks queued later.
        for (unsigned i = 0; i < pool.threadCount(); ++i) {
            group.run([&] {
                // The count goes up before the task blocks, so once held reaches the thread count
                // each thread is known to be occupied.
                ++held;
                std::unique_lock<std::mutex> lock(mutex);
                gate.wait(lock, [&] { return open; });
            });
        }
        // Without this wait a thread still free could run some of the hundred tasks before
        // cancel(), and ran would not be 0.
        while (held < pool.threadCount())
            std::this_thread::yield();
        for (int i = 0; i < 100; ++i)
            group.run([&] { ++ran; });
        // cancel() drops only what is still queued. The blocked tasks are already running and need
        // the gate opened to end.
        group.cancel();
        {
            // open changes under the mutex so that a task which has just found it false cannot
            // miss the notification before it sleeps.
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        gate.notify_all();
        // The mutex, gate and counters are declared after the group and so are destroyed before
        // it; waiting here makes sure no task still uses them.
        group.wait();
        EXPECT_EQ(ran.load(), 0);
    }
}

}  // namespace
