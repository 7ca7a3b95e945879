// A mosaic of members on one system and one lattice is planned by the host itself; its bytes
// equal those of the GDAL half's plan of the same members (which compares systems by their
// meaning), whatever the mosaic's width does to the bands' heights, voids and cells that are
// not a number included.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/grid/GridMetadata.h"
#include "engine/grid/RawGrid.h"
#include "engine/mosaic/Mosaic.h"
#include "tests/common/HostProbes.h"
#include "tests/common/TempDir.h"
#include "tests/host/CogSupport.h"

namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Quad {
    uint32_t width, height;
    int column, row;  // its north-west cell on the lattice of 30 m cells
};

TEST(MosaicComposition, TheHostsOwnComposingGivesTheGdalHalfsBytes) {
    const struct {
        const char* what;
        const char* crs;
        std::vector<Quad> quads;
    } cases[] = {
        {"overlapping quads with voids, one inside another",
         "EPSG:26913",
         {{90, 70, 0, 0}, {90, 70, 80, 6}, {40, 30, 20, 20}, {90, 70, 40, 60}}},
        {"no system at all", "", {{50, 40, 0, 0}, {50, 40, 45, 10}}},
        // So wide that the bands hold fewer rows than a row of tiles, and the GDAL half's
        // fewer still.
        {"a wide mosaic", "EPSG:32612", {{4700, 260, 0, 0}, {4700, 260, 4600, 3}}},
    };
    sdts_test::TempDir tmp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<engine::RawGrid>> grids;
        std::vector<engine::Mosaic::Member> members;
        for (size_t q = 0; q < c.quads.size(); ++q) {
            const Quad& quad = c.quads[q];
            grids.push_back(
                std::make_unique<engine::RawGrid>(tmp.path().string(), quad.width, quad.height));
            std::vector<float> cells = cog_test::terrain(quad.width, quad.height, true);
            for (float& v : cells) {
                if (v != cog_test::kNoData) v += 7.0f * static_cast<float>(q);
            }
            // A cell that is not a number is a value, not a void, on both ways.
            for (size_t k = 5; k < cells.size(); k += 97)
                cells[k] = std::numeric_limits<float>::quiet_NaN();
            grids.back()->writeRows(0, quad.height, cells.data());
            engine::Mosaic::Member m;
            m.cells = grids.back().get();
            const double gt[6] = {450000.0 + 30.0 * quad.column, 30.0, 0.0,
                                  4500000.0 - 30.0 * quad.row,   0.0,  -30.0};
            std::copy(gt, gt + 6, m.geoTransform);
            m.crsWkt = c.crs;
            members.push_back(m);
        }
        engine::GridMetadata metadata;
        metadata.set("TITLE", "Mosaic");
        const fs::path host = tmp / "host.tif";
        const fs::path gdal = tmp / "gdal.tif";
        engine::Mosaic mosaic(members, engine::ImportOptions());
        EXPECT_EQ(mosaic.resampledCount(), 0u);
        ASSERT_TRUE(mosaic.write(host.string(), metadata, nullptr, nullptr, nullptr));
        engine::Mosaic warped(members, engine::ImportOptions(), nullptr,
                              engine::Mosaic::Planner::General);
        ASSERT_TRUE(warped.write(gdal.string(), metadata, nullptr, nullptr, nullptr));
        EXPECT_EQ(mosaic.validPercent(), warped.validPercent());
        const std::string bytes = bytesOf(host);
        EXPECT_GT(bytes.size(), 1000u);
        EXPECT_TRUE(bytes == bytesOf(gdal)) << "the two mosaics' files differ";
        fs::remove(host);
        fs::remove(gdal);
    }
}

// Members in two zones: those of the other zone are warped side by side on the worker threads;
// the file is the same each time.
TEST(MosaicComposition, MembersWarpedSideBySideGiveTheSameFileEachTime) {
    sdts_test::TempDir tmp;
    std::vector<std::unique_ptr<engine::RawGrid>> grids;
    std::vector<engine::Mosaic::Member> members;
    const struct {
        const char* crs;
        double west, north;
    } quads[] = {{"EPSG:26913", 258000.0, 4431000.0},
                 {"EPSG:26913", 258000.0 + 2400.0, 4431000.0},
                 {"EPSG:26912", 740010.0, 4431000.0},
                 {"EPSG:26912", 740010.0, 4431000.0 - 1800.0}};
    for (const auto& quad : quads) {
        grids.push_back(std::make_unique<engine::RawGrid>(tmp.path().string(), 90, 70));
        const std::vector<float> cells = cog_test::terrain(90, 70, true);
        grids.back()->writeRows(0, 70, cells.data());
        engine::Mosaic::Member m;
        m.cells = grids.back().get();
        const double gt[6] = {quad.west, 30.0, 0.0, quad.north, 0.0, -30.0};
        std::copy(gt, gt + 6, m.geoTransform);
        m.crsWkt = quad.crs;
        members.push_back(m);
    }
    std::string first;
    for (int run = 0; run < 2; ++run) {
        engine::Mosaic mosaic(members, engine::ImportOptions());
        EXPECT_EQ(mosaic.resampledCount(), 2u);
        const fs::path out = tmp / ("w" + std::to_string(run) + ".tif");
        ASSERT_TRUE(mosaic.write(out.string(), engine::GridMetadata(), nullptr, nullptr, nullptr));
        const std::string bytes = bytesOf(out);
        if (run == 0) {
            first = bytes;
        } else {
            EXPECT_TRUE(bytes == first) << "the second mosaic differs from the first";
        }
    }
}

// The members warped onto the lattice are read in strips, the stop flag polled between them and
// within them (GDAL's progress callback): a stop asked for as the first strips are warped ends
// the writing there, long before the warps are done, and the progress has risen meanwhile.
TEST(MosaicComposition, AStopEndsTheMembersWarpsWithinAStrip) {
    sdts_test::TempDir tmp;
    constexpr uint32_t kSize = 1200;
    std::vector<std::unique_ptr<engine::RawGrid>> grids;
    std::vector<engine::Mosaic::Member> members;
    for (const char* crs : {"EPSG:26913", "EPSG:26912"}) {
        grids.push_back(std::make_unique<engine::RawGrid>(tmp.path().string(), kSize, kSize));
        const std::vector<float> cells = cog_test::terrain(kSize, kSize, true);
        grids.back()->writeRows(0, kSize, cells.data());
        engine::Mosaic::Member m;
        m.cells = grids.back().get();
        const double gt[6] = {std::string(crs) == "EPSG:26913" ? 258000.0 : 740010.0,
                              30.0,
                              0.0,
                              4431000.0,
                              0.0,
                              -30.0};
        std::copy(gt, gt + 6, m.geoTransform);
        m.crsWkt = crs;
        members.push_back(m);
    }
    engine::Mosaic mosaic(members, engine::ImportOptions());
    ASSERT_EQ(mosaic.resampledCount(), 1u);
    std::atomic<double> progress{0.0};
    int polls = 0;
    double stoppedAt = -1;
    sdts_test::ObservedStop stop([&] {
        ++polls;
        // Once the warps have begun to report progress, at their first strip.
        if (stoppedAt < 0 && progress.load() > 0.0) {
            stoppedAt = progress.load();
            stop = true;
        }
    });
    EXPECT_FALSE(
        mosaic.write((tmp / "m.tif").string(), engine::GridMetadata(), nullptr, &progress, &stop));
    EXPECT_GT(stoppedAt, 0.0);
    // Within the first strip: the warps' share of the progress (50) not yet used up.
    EXPECT_LT(stoppedAt, 50.0);
    EXPECT_GT(polls, 1);
}

}  // namespace
