// The overview pyramid of the store: levels, values, progress and stopping.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "base/TaskText.h"
#include "engine/TaskTexts.h"
#include "engine/services/RasterReadBack.h"
#include "tests/common/HostProbes.h"
#include "tests/common/TempDir.h"
#include "tests/host/HostTestSupport.h"

using namespace host_test;

namespace {

// Whole numbers that a float holds exactly, and every 2 x 2 block has a whole mean: cells 0, 1, 3
// and 4 of the north-west corner give 2.
float value(uint32_t r, uint32_t c) {
    return static_cast<float>(r * 3 + c);
}

// Each test starts with a filled 700 x 500 store that is still open, builds the pyramid on it, and
// then looks at the file through reopen().
class PyramidTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid = utmGrid(700, 500);
        store = makeStore(dir / "p.tif", grid);
        ASSERT_TRUE(store);
        fillStore(*store, grid, value);
    }

    // Lets go of the store before reading its file, so a test can make no further call on the
    // store afterwards.
    engine::RasterFileInfo reopen() {
        store.reset();
        engine::RasterFileInfo info;
        EXPECT_TRUE(engine::ReadRasterFileInfo(wide(dir / "p.tif"), info));
        return info;
    }

    sdts_test::TempDir dir;
    GridLayout grid;
    std::unique_ptr<SpatialAPI> store;
    // Starts at neither end of the scale, so that a first reading of 0 shows the build itself
    // resets it.
    std::atomic<double> progress{42.0};
    base::StopFlag stop;
    base::TaskText text{"SDTS DEM data importing..."};
};

TEST_F(PyramidTest, HalvesUntilTheSmallestLevelFitsOneTileAndReaches100) {
    std::vector<double> seen;
    // The callback runs as the build polls the flag, which samples the progress without a second
    // thread.
    sdts_test::ObservedStop watched([&] { seen.push_back(progress.load()); });
    EXPECT_TRUE(store->MakePyramide(100, &progress, &watched, &text));
    EXPECT_EQ(progress.load(), 100.0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0.0);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i - 1], seen[i]);
    // The description names the phase, for whoever shows the import's progress.
    EXPECT_EQ(text.get(), engine::kTaskBuildingOverviews);

    // Odd sizes round up when halved: 175 x 125 becomes 88 x 63. At 175 columns a level is still
    // wider than a tile of 128, so one more is needed; 88 x 63 fits and ends the series.
    const engine::RasterFileInfo info = reopen();
    EXPECT_EQ(info.overviewCount, 3);  // 350 x 250, 175 x 125, 88 x 63
    Dataset ds = openTiff(dir / "p.tif");
    GDALRasterBandH last = GDALGetOverview(GDALGetRasterBand(ds.get(), 1), 2);
    EXPECT_EQ(GDALGetRasterBandXSize(last), 88);
    EXPECT_EQ(GDALGetRasterBandYSize(last), 63);
    int blockX = 0, blockY = 0;
    GDALGetBlockSize(last, &blockX, &blockY);
    EXPECT_EQ(blockX, 128);
    EXPECT_STREQ(GDALGetMetadataItem(ds.get(), "COMPRESSION", "IMAGE_STRUCTURE"), "DEFLATE");

    const std::vector<float> half = readCells(ds.get(), 0);
    ASSERT_EQ(half.size(), 350u * 250u);
    // The first, an inner and the last row and column. Row 7, column 100 averages 242, 243, 245
    // and 246 to 244; row 249, column 349 reaches the grid's last cell, 499, 699.
    for (uint32_t r : {0u, 7u, 249u}) {
        for (uint32_t c : {0u, 100u, 349u}) {
            const double mean = (value(2 * r, 2 * c) + value(2 * r + 1, 2 * c) +
                                 value(2 * r, 2 * c + 1) + value(2 * r + 1, 2 * c + 1)) /
                                4.0;
            EXPECT_FLOAT_EQ(half[r * 350 + c], mean) << r << "," << c;
        }
    }
}

TEST_F(PyramidTest, ScaleSetsTheEndOfTheProgress) {
    // The first argument is the value that stands for completion, so a caller can give the pyramid
    // a share of a larger progress. The stop flag and the text may be null.
    EXPECT_TRUE(store->MakePyramide(1, &progress, nullptr, nullptr));
    EXPECT_EQ(progress.load(), 1.0);
}

TEST_F(PyramidTest, StopSetBeforeBuildsNothing) {
    stop = true;
    EXPECT_FALSE(store->MakePyramide(100, &progress, &stop, &text));
    EXPECT_LT(progress.load(), 100.0);
    EXPECT_EQ(reopen().overviewCount, 0);
}

TEST_F(PyramidTest, StopSetDuringTheBuildEndsItAndRemovesThePartialPyramid) {
    double stoppedAt = -1.0;
    sdts_test::ObservedStop watched([&] {
        const double fraction = progress.load() / 100.0;
        // Acting once keeps stoppedAt at the progress where the stop was first asked for.
        if (fraction > 0.3 && !watched) {
            stoppedAt = fraction;
            watched = true;
        }
    });
    EXPECT_FALSE(store->MakePyramide(100, &progress, &watched, &text));
    ASSERT_GT(stoppedAt, 0.3);
    EXPECT_LT(stoppedAt, 1.0) << "the flag was only seen at the end";
    EXPECT_LT(progress.load(), 100.0);
    const engine::RasterFileInfo info = reopen();
    EXPECT_EQ(info.overviewCount, 0);
    // The largest value, 3 * 499 + 699 = 2196, sits in the last cell, so finding it shows that the
    // end of the grid survived the removal.
    EXPECT_EQ(info.maxValue, value(499, 699)) << "the grid itself is intact";
}

TEST_F(PyramidTest, GridThatFitsOneTileNeedsNoLevel) {
    // At 100 x 80 the grid is already within one tile of 128: no level is built, yet the call
    // succeeds and the progress still ends at 100.
    const GridLayout small = utmGrid(100, 80);
    auto one = makeStore(dir / "one.tif", small);
    fillStore(*one, small, value);
    EXPECT_TRUE(one->MakePyramide(100, &progress, &stop, &text));
    EXPECT_EQ(progress.load(), 100.0);
    one.reset();
    engine::RasterFileInfo info;
    ASSERT_TRUE(engine::ReadRasterFileInfo(wide(dir / "one.tif"), info));
    EXPECT_EQ(info.overviewCount, 0);
}

}  // namespace
