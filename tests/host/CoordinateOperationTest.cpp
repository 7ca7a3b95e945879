// The coordinate operation a grid is carried by is PROJ's choice for the grid's own area, also
// when the host reuses the choice made for another grid of the same pair (grids that every
// operation of the pair holds whole or misses alike): quads of a batch on both sides of an
// operation's boundary (40 degrees north, where one of NAD27's shifts to WGS 84 ends), in two
// zones, into a geographic and a projected system; and the threads of a batch that meet a
// pair together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/crs/CoordinateOperation.h"
#include "engine/gdal/GdalHalfImp.h"
#include "engine/services/Systems.h"

namespace {

void expectSame(const engine::CoordinateOperation& reused, const engine::CoordinateOperation& own) {
    EXPECT_EQ(reused.pipeline, own.pipeline);
    EXPECT_EQ(reused.datumShift, own.datumShift);
    EXPECT_EQ(reused.accuracy, own.accuracy);
    EXPECT_EQ(reused.betterShift, own.betterShift);
    EXPECT_EQ(reused.betterAccuracy, own.betterAccuracy);
    EXPECT_EQ(reused.missingGrids, own.missingGrids);
    EXPECT_EQ(reused.gridDirectory, own.gridDirectory);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(reused.footprint[k], own.footprint[k]) << k;
    EXPECT_EQ(reused.cellX, own.cellX);
    EXPECT_EQ(reused.cellY, own.cellY);
    EXPECT_EQ(reused.sourceUnit, own.sourceUnit);
    EXPECT_EQ(reused.targetUnit, own.targetUnit);
}

TEST(CoordinateOperation, ReusedChoicesAreTheGridsOwn) {
    const struct {
        const char* source;
        const char* target;
        double west, north;  // of the first quad, in the source system
    } pairs[] = {
        {"EPSG:26713", "EPSG:4326", 480000.0, 4470000.0},
        {"EPSG:26713", "EPSG:26913", 480000.0, 4470000.0},
        {"EPSG:26712", "EPSG:4326", 420000.0, 4470000.0},
        {"EPSG:26913", "EPSG:4326", 480000.0, 4470000.0},
    };
    // 3 x 8 quads of 360 x 470 cells of 30 m, from about 40.4 to 39.4 degrees north.
    constexpr uint32_t kWidth = 360;
    constexpr uint32_t kHeight = 470;
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::string(pair.source) + " -> " + pair.target);
        size_t shifted = 0;
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 3; ++column) {
                const double gt[6] = {pair.west + column * kWidth * 30.0, 30.0, 0.0,
                                      pair.north - row * kHeight * 30.0,  0.0,  -30.0};
                SCOPED_TRACE("quad " + std::to_string(row) + "," + std::to_string(column));
                const engine::CoordinateOperation reused =
                    engine::CoordinateOperationFor(pair.source, pair.target, gt, kWidth, kHeight);
                const engine::CoordinateOperation own = engine::coordinateOperationForArea(
                    pair.source, pair.target, gt, kWidth, kHeight);
                ASSERT_FALSE(own.pipeline.empty());
                expectSame(reused, own);
                shifted += own.changesDatum();
            }
        }
        EXPECT_EQ(shifted, 24u) << "every pair shifts the datum";
    }
}

TEST(CoordinateOperation, ThreadsMeetingAPairTogetherGetTheGridsOwnChoices) {
    constexpr int kThreads = 4;
    constexpr int kQuads = 3;
    const auto geoTransform = [](int thread, int quad, double gt[6]) {
        const double g[6] = {
            560000.0 + (thread * kQuads + quad) * 10800.0, 30.0, 0.0, 3900000.0, 0.0, -30.0};
        std::copy(g, g + 6, gt);
    };
    std::vector<engine::CoordinateOperation> reused(kThreads * kQuads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&reused, &geoTransform, t] {
            for (int q = 0; q < kQuads; ++q) {
                double gt[6];
                geoTransform(t, q, gt);
                reused[t * kQuads + q] =
                    engine::CoordinateOperationFor("EPSG:26714", "EPSG:4326", gt, 360, 470);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int q = 0; q < kQuads; ++q) {
            SCOPED_TRACE("thread " + std::to_string(t) + ", quad " + std::to_string(q));
            double gt[6];
            geoTransform(t, q, gt);
            const engine::CoordinateOperation own =
                engine::coordinateOperationForArea("EPSG:26714", "EPSG:4326", gt, 360, 470);
            ASSERT_FALSE(own.pipeline.empty());
            expectSame(reused[t * kQuads + q], own);
        }
    }
}

}  // namespace
