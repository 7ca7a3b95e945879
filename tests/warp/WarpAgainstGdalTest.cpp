// The warp kernel against GDAL's warper with its exact transformer (gdalwarp -et 0) on the same
// target grid, and against the exact bilinear values: a terrain with voids made here and the
// real quad as the program imports it, into WGS 84, the next zone and NAD83 (the datum shift
// the program chooses), on gdalwarp's grids and on coarser ones; and within one system, shifted,
// finer and coarser (where gdalwarp widens its kernels), where the positions are exact and so must
// every value and void be.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/warp/ProjTransformer.h"
#include "tests/common/RealData.h"
#include "tests/warp/WarpSupport.h"

using engine::Resampling;
using namespace warp_test;

namespace {

const char* nameOf(Resampling r) {
    return r == Resampling::nearest ? "near" : r == Resampling::bilinear ? "bilinear" : "cubic";
}

struct Reprojection {
    const char* source;  // "terrain" or "quad"
    const char* target;
    double cellSize;  // of the target grid; 0: gdalwarp's choice
};

class KernelAgainstGdal : public ::testing::TestWithParam<Reprojection> {};

// Each resampling against gdalwarp -et 0 with the program's operation (-ct): bilinear and cubic
// within 0.02 m at p99 and 0.1 m at most, nearest the same cell nearly everywhere, the voids
// the same but where a position within the tolerance of gdalwarp's falls on the other side of
// a void's edge; bilinear without widening within 0.05 / 0.25 m of the exact values.
TEST_P(KernelAgainstGdal, ReprojectionsMatchTheExactTransformer) {
    const Reprojection& c = GetParam();
    const bool quad = std::string(c.source) == "quad";
    if (quad) REQUIRE_REAL_TRANSFER();
    const Grid source = quad ? RealQuad() : Terrain();
    ASSERT_GT(source.width, 0);
    const std::string pipeline = ProgramOperation(source, c.target);
    const Grid like = GdalTargetGrid(source, c.target, pipeline, c.cellSize);
    ASSERT_GT(like.width, 0);
    const auto transformer = engine::ProjTransformer::fromOperation(
        pipeline, source.wkt, like.wkt, source.geoTransform, like.geoTransform);
    const ExactPositions exact = ExactSourcePositions(source, like, pipeline);

    for (const Resampling r : {Resampling::nearest, Resampling::bilinear, Resampling::cubic}) {
        const std::string what =
            std::string(c.source) + " into " + c.target +
            (c.cellSize > 0.0 ? " (cells of " + std::to_string(c.cellSize) + ")" : "") + ", " +
            nameOf(r);
        const Grid ours = KernelWarp(source, like, r, *transformer);
        const Grid gdal = GdalWarp(source, like, nameOf(r), pipeline);
        const Differences d = Compare(ours, gdal);
        EXPECT_GT(d.count, static_cast<size_t>(like.width) * like.height / 2) << what;
        EXPECT_LE(d.voidMismatches, d.count / 500) << what << ": " << Describe(d);
        if (r == Resampling::nearest) {
            EXPECT_GE(d.equal, d.count * 99 / 100) << what << ": " << Describe(d);
            continue;
        }
        EXPECT_LE(d.p99, 0.02) << what << ": " << Describe(d);
        EXPECT_LE(d.max, 0.1) << what << ": " << Describe(d);
        if (r == Resampling::bilinear) {
            // The exact four-cell values: gdalwarp's default grids are coarser than the source
            // along one axis here and there (latitudes into WGS 84), where it widens its
            // bilinear; unwidened, the kernel gives the exact values.
            const Grid plain = KernelWarp(source, like, r, *transformer, {4, 64, 0, 1.0});
            const Differences e = FromExactBilinear(source, plain, exact);
            EXPECT_GT(e.count, d.count * 9 / 10) << what;
            EXPECT_LE(e.p99, 0.05) << what << " against the exact values: " << Describe(e);
            EXPECT_LE(e.max, 0.25) << what << " against the exact values: " << Describe(e);
            std::cout << what << ", unwidened: against the exact values " << Describe(e) << "\n"
                      << what << ": against the exact values "
                      << Describe(FromExactBilinear(source, ours, exact)) << "\n";
        }
        std::cout << what << ": against gdalwarp " << Describe(d) << "\n";
    }
}

INSTANTIATE_TEST_SUITE_P(Systems, KernelAgainstGdal,
                         ::testing::Values(Reprojection{"terrain", "EPSG:4326", 0.0},
                                           Reprojection{"terrain", "EPSG:26713", 0.0},
                                           Reprojection{"terrain", "EPSG:26912", 0.0},
                                           Reprojection{"terrain", "EPSG:4326", 0.0008},
                                           Reprojection{"terrain", "EPSG:26713", 75.0},
                                           Reprojection{"quad", "EPSG:4326", 0.0},
                                           Reprojection{"quad", "EPSG:26713", 0.0},
                                           Reprojection{"quad", "EPSG:26912", 0.0}));

// Within one system the positions are exact (an affine map), so every cell is gdalwarp's: its
// voids (outside the grid, in a void cell, kernels that meet no valid cell), its edges and its
// values to the float, also where it widens the kernels for a coarser output.
TEST(KernelAgainstGdal, WithinOneSystemEveryCellIsGdalwarps) {
    const Grid source = Terrain();
    const struct {
        const char* what;
        double shiftX, shiftY;  // of the output's corner, in source cells
        double cell;            // output cell size, m
        int width, height;
    } cases[] = {
        {"shifted", 0.37, -0.21, 30.0, 604, 504}, {"half a cell", 0.5, 0.5, 30.0, 602, 502},
        {"finer", -1.3, 2.1, 20.0, 905, 755},     {"a little coarser", 0.2, 0.3, 32.0, 560, 470},
        {"coarser", 0.37, -0.21, 45.0, 402, 335}, {"much coarser", -2.0, 1.0, 100.0, 182, 152},
        {"inside", 120.25, 80.75, 70.0, 60, 50},
    };
    for (const auto& k : cases) {
        Grid like;
        like.width = k.width;
        like.height = k.height;
        const double gt[6] = {source.geoTransform[0] + 30.0 * k.shiftX, k.cell, 0.0,
                              source.geoTransform[3] - 30.0 * k.shiftY, 0.0,    -k.cell};
        std::copy(gt, gt + 6, like.geoTransform);
        like.wkt = source.wkt;
        const engine::AffineTransformer transformer(source.geoTransform, like.geoTransform);
        for (const Resampling r : {Resampling::nearest, Resampling::bilinear, Resampling::cubic}) {
            const std::string what = std::string(k.what) + ", " + nameOf(r);
            const Grid ours = KernelWarp(source, like, r, transformer);
            const Grid gdal = GdalWarp(source, like, nameOf(r), "");
            const Differences d = Compare(ours, gdal);
            EXPECT_GT(d.count, 0u) << what;
            EXPECT_EQ(d.voidMismatches, 0u) << what << ": " << Describe(d);
            EXPECT_LE(d.max, 2.5e-4) << what << ": " << Describe(d);
        }
    }
}

}  // namespace
