// The demo terrain: a void collar along every edge, as a quadrangle turned against the UTM
// grid leaves it, around plausible elevations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tools/commands/DemoTerrain.h"

TEST(DemoTerrain, CollarOfVoidCellsAroundMountainTerrain) {
    for (const auto& [width, height] :
         {std::pair{420, 470}, std::pair{1201, 1201}, std::pair{60, 9}}) {
        const std::vector<double> cells = MakeDemoTerrain(width, height);
        ASSERT_EQ(cells.size(), static_cast<size_t>(width) * height);
        const auto at = [&](int col, int row) {
            return cells[static_cast<size_t>(row) * width + col];
        };
        // Corners and the middle of each edge are void; the centre is not.
        for (const auto& [col, row] : {std::pair{0, 0}, std::pair{width - 1, 0},
                                       std::pair{0, height - 1}, std::pair{width - 1, height - 1},
                                       std::pair{width / 2, 0}, std::pair{0, height / 2}}) {
            EXPECT_EQ(at(col, row), kDemoVoidValue)
                << width << "x" << height << " " << col << "," << row;
        }
        EXPECT_NE(at(width / 2, height / 2), kDemoVoidValue);
        // The tilt: the collar's width along the top edge changes from one end to the other.
        const auto firstValid = [&](int row) {
            int col = 0;
            while (col < width && at(col, row) == kDemoVoidValue)
                ++col;
            return col;
        };
        if (height > 100) {
            EXPECT_NE(firstValid(height / 4), firstValid(3 * height / 4));
        }

        double lo = 1e9;
        double hi = -1e9;
        size_t voids = 0;
        for (double v : cells) {
            if (v == kDemoVoidValue) {
                ++voids;
                continue;
            }
            EXPECT_EQ(v, std::round(v));  // whole metres, as BI16 holds them
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_GE(lo, 1450);
        EXPECT_LE(hi, 3500);
        if (height > 100) {
            EXPECT_GT(hi - lo, 500);
            EXPECT_LT(voids, cells.size() / 5);
        }
    }
    // The same size gives the same terrain.
    EXPECT_EQ(MakeDemoTerrain(100, 80), MakeDemoTerrain(100, 80));
}
