// The warp kernel on its own: a program holding only the kernel warps a grid, and neither GDAL
// nor PROJ is in the process.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/warp/PointTransformer.h"
#include "engine/warp/Warper.h"

TEST(WarpAlone, WarpsWithoutGdalOrProj) {
    // Half a cell east and south: every output cell between four source cells.
    const double source[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    const double output[6] = {0.5, 1.0, 0.0, -0.5, 0.0, -1.0};
    const engine::AffineTransformer transformer(source, output);
    engine::WarpSettings settings;
    settings.sourceWidth = settings.sourceHeight = 8;
    settings.outputWidth = settings.outputHeight = 8;
    std::vector<float> cells(64);
    for (int i = 0; i < 64; ++i)
        cells[i] = static_cast<float>(i % 8 + 10 * (i / 8));
    const engine::Warper warper(transformer, settings);
    const engine::BlockMap map = warper.map({0, 0, 8, 8});
    std::vector<float> out(64);
    warper.resample(map, {cells.data(), 8, {0, 0, 8, 8}}, out.data(), 8);
    EXPECT_FLOAT_EQ(out[0], 5.5f);        // (0 + 1 + 10 + 11) / 4
    EXPECT_EQ(out[63], settings.noData);  // outside the source

    std::ifstream in("/proc/self/maps");
    const std::string maps((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(maps.empty());
    EXPECT_EQ(maps.find("libgdal"), std::string::npos);
    EXPECT_EQ(maps.find("libproj"), std::string::npos);
}
