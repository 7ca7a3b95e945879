// The warp kernel's own promises: every interpolated position within the tolerance of the
// exact one (reprojections through PROJ, and a transformation curved and failing in places that
// the lattice must refine down to single cells); the same bytes whatever the threads and blocks;
// and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/warp/Kernels.h"
#include "engine/warp/ProjTransformer.h"
#include "tests/warp/WarpSupport.h"

using engine::CellBlock;
using engine::Resampling;
using engine::Warper;
using engine::WarpSettings;
using namespace warp_test;

namespace {

// A smooth grid without voids, in NAD27 zone 12.
Grid Slope(int width, int height) {
    Grid g;
    g.width = width;
    g.height = height;
    const double gt[6] = {658995.0, 30.0, 0.0, 4929375.0, 0.0, -30.0};
    std::copy(gt, gt + 6, g.geoTransform);
    g.wkt = "EPSG:26712";
    g.cells.resize(static_cast<size_t>(width) * height);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            g.cells[static_cast<size_t>(r) * width + c] =
                static_cast<float>(1000 + 40 * std::sin(r * 0.05) + 0.3 * c);
        }
    }
    return g;
}

// Strongly curved (a swirl about a centre) and without positions inside a disc.
class SwirlTransformer : public engine::PointTransformer {
public:
    void transform(size_t n, double* x, double* y, uint8_t* ok) const override {
        for (size_t i = 0; i < n; ++i) {
            const double dx = x[i] - 150.0, dy = y[i] - 120.0;
            const double radius = std::hypot(dx, dy);
            ok[i] = radius >= 25.0;
            const double turn = 0.6 * std::exp(-radius / 80.0);
            x[i] = 150.0 + dx * std::cos(turn) - dy * std::sin(turn) + 0.3;
            y[i] = 120.0 + dx * std::sin(turn) + dy * std::cos(turn) - 0.2;
        }
    }
};

// Every cell's position as the kernel uses it against the transformer's exact one: within the
// tolerance, and none where the exact one is none.
void expectPositionsWithin(const engine::PointTransformer& transformer, const WarpSettings& s,
                           const std::string& what) {
    const Warper warper(transformer, s);
    const engine::BlockMap map = warper.map({0, 0, s.outputWidth, s.outputHeight});
    std::vector<double> x(s.outputWidth), y(s.outputWidth), ex(s.outputWidth), ey(s.outputWidth);
    std::vector<uint8_t> ok(s.outputWidth), exactOk(s.outputWidth);
    double worst = 0.0;
    size_t without = 0;
    for (int r = 0; r < s.outputHeight; ++r) {
        warper.positions(map, r, x.data(), y.data(), ok.data());
        for (int c = 0; c < s.outputWidth; ++c) {
            ex[c] = c + 0.5;
            ey[c] = r + 0.5;
        }
        transformer.transform(ex.size(), ex.data(), ey.data(), exactOk.data());
        for (int c = 0; c < s.outputWidth; ++c) {
            if (!exactOk[c]) {
                EXPECT_FALSE(ok[c]) << what << " at " << c << ", " << r;
                ++without;
                continue;
            }
            ASSERT_TRUE(ok[c]) << what << " at " << c << ", " << r;
            worst = std::max(worst, std::hypot(x[c] - ex[c], y[c] - ey[c]));
        }
    }
    EXPECT_LE(worst, s.tolerance) << what;
    std::cout << what << ": largest distance " << worst << " cell, " << without
              << " cells without a position\n";
}

TEST(Warper, InterpolatedPositionsAreWithinTheTolerance) {
    const Grid source = Slope(600, 500);
    for (const char* target : {"EPSG:4326", "EPSG:26713", "EPSG:26912"}) {
        const std::string pipeline = ProgramOperation(source, target);
        const Grid like = GdalTargetGrid(source, target, pipeline);
        const auto transformer = engine::ProjTransformer::fromOperation(
            pipeline, source.wkt, like.wkt, source.geoTransform, like.geoTransform);
        WarpSettings s;
        s.sourceWidth = source.width;
        s.sourceHeight = source.height;
        s.outputWidth = like.width;
        s.outputHeight = like.height;
        expectPositionsWithin(*transformer, s, target);
    }
    const SwirlTransformer swirl;
    for (const double tolerance : {0.01, 0.001}) {
        WarpSettings s;
        s.sourceWidth = s.outputWidth = 300;
        s.sourceHeight = s.outputHeight = 250;
        s.tolerance = tolerance;
        expectPositionsWithin(swirl, s, "swirl, tolerance " + std::to_string(tolerance));
    }
}

// The same cells whatever the threads, the blocks' heights and tiles: bands of 64 rows on one
// thread, of single rows and of 100 rows on eight, tiles of 48 x 40.
TEST(Warper, TheBytesDependOnNeitherThreadsNorBlocks) {
    const Grid source = Slope(400, 350);
    const std::string pipeline = ProgramOperation(source, "EPSG:4326");
    const Grid like = GdalTargetGrid(source, "EPSG:4326", pipeline, 0.0002);
    const auto transformer = engine::ProjTransformer::fromOperation(
        pipeline, source.wkt, like.wkt, source.geoTransform, like.geoTransform);
    const SwirlTransformer swirl;
    for (const Resampling r : {Resampling::nearest, Resampling::bilinear, Resampling::cubic}) {
        for (const engine::PointTransformer* t :
             {static_cast<const engine::PointTransformer*>(transformer.get()),
              static_cast<const engine::PointTransformer*>(&swirl)}) {
            const Grid one = KernelWarp(source, like, r, *t, {1, 64});
            const struct {
                int threads, height, width;
            } others[] = {{8, 1, 0}, {8, 100, 0}, {8, 40, 48}};
            for (const auto& o : others) {
                const Grid other = KernelWarp(source, like, r, *t, {o.threads, o.height, o.width});
                ASSERT_EQ(one.cells.size(), other.cells.size());
                EXPECT_EQ(std::memcmp(one.cells.data(), other.cells.data(),
                                      one.cells.size() * sizeof(float)),
                          0)
                    << static_cast<int>(r) << ": " << o.threads << " threads, blocks " << o.width
                    << " x " << o.height;
            }
        }
    }
}

// The AVX2 build of the kernels' common case gives the bytes of the baseline build, for every
// kernel: into WGS 84 (bilinear and cubic widened along y), the next zone (not widened), and
// within the system at 45 and 80 m (widened on both axes, up to 6 x 6 taps) and at 400 m (more
// taps than the builds have forms for).
TEST(Warper, TheInstructionSetsGiveTheSameBytes) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "the processor has no AVX2";
    const Grid source = Terrain();
    const engine::SourceCells cells{
        source.cells.data(), source.width, {0, 0, source.width, source.height}};
    for (const double cell : {0.0, 45.0, 80.0, 400.0}) {
        for (const char* target : {"EPSG:4326", "EPSG:26713"}) {
            if (cell > 0.0 && std::string(target) != "EPSG:26713") continue;
            std::unique_ptr<engine::PointTransformer> transformer;
            Grid like;
            if (cell > 0.0) {
                like = source.shape();
                like.geoTransform[0] += 7.0;
                like.geoTransform[3] -= 11.0;
                like.geoTransform[1] = cell;
                like.geoTransform[5] = -cell;
                like.width = static_cast<int>(source.width * 30.0 / cell) + 1;
                like.height = static_cast<int>(source.height * 30.0 / cell) + 1;
                transformer = std::make_unique<engine::AffineTransformer>(source.geoTransform,
                                                                          like.geoTransform);
            } else {
                const std::string pipeline = ProgramOperation(source, target);
                like = GdalTargetGrid(source, target, pipeline);
                transformer = engine::ProjTransformer::fromOperation(
                    pipeline, source.wkt, like.wkt, source.geoTransform, like.geoTransform);
            }
            for (const Resampling r :
                 {Resampling::nearest, Resampling::bilinear, Resampling::cubic}) {
                WarpSettings s;
                s.sourceWidth = source.width;
                s.sourceHeight = source.height;
                s.outputWidth = like.width;
                s.outputHeight = like.height;
                s.resampling = r;
                const Warper warper(*transformer, s);
                const engine::BlockMap map = warper.map({0, 0, like.width, like.height});
                const engine::KernelSource kernelSource(cells, warper.settings());
                std::vector<double> x(like.width), y(like.width);
                std::vector<uint8_t> ok(like.width);
                std::vector<float> baseline(like.width), avx2(like.width);
                size_t differing = 0;
                for (int row = 0; row < like.height; ++row) {
                    warper.positions(map, row, x.data(), y.data(), ok.data());
                    engine::resampleRow(kernelSource, warper.settings(), x.data(), y.data(),
                                        ok.data(), like.width, baseline.data(),
                                        engine::Isa::baseline);
                    engine::resampleRow(kernelSource, warper.settings(), x.data(), y.data(),
                                        ok.data(), like.width, avx2.data(), engine::Isa::avx2);
                    differing += std::memcmp(baseline.data(), avx2.data(),
                                             baseline.size() * sizeof(float)) != 0;
                }
                EXPECT_EQ(differing, 0u)
                    << target << ", cells of " << cell << " m, " << static_cast<int>(r);
            }
        }
    }
}

TEST(Warper, RefusesWhatItCannotDo) {
    const double gt[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    const engine::AffineTransformer identity(gt, gt);
    WarpSettings s;
    s.sourceWidth = s.sourceHeight = s.outputWidth = s.outputHeight = 100;
    // Empty grids, a tolerance not above 0, a negative scale.
    for (const auto change :
         {+[](WarpSettings& w) { w.sourceWidth = 0; }, +[](WarpSettings& w) { w.outputHeight = 0; },
          +[](WarpSettings& w) { w.tolerance = 0.0; }, +[](WarpSettings& w) { w.scaleX = -1.0; }}) {
        WarpSettings bad = s;
        change(bad);
        EXPECT_THROW(Warper(identity, bad), std::invalid_argument);
    }
    const Warper warper(identity, s);
    EXPECT_THROW(warper.map({50, 0, 51, 10}), std::invalid_argument);
    EXPECT_THROW(warper.map({-1, 0, 10, 10}), std::invalid_argument);

    // The block reads source rows 8 to 31 (one cell beyond the kernel each side); handed fewer,
    // or too narrow a stride, it refuses; handed them, it warps.
    const engine::BlockMap map = warper.map({0, 10, 100, 20});
    const engine::SourceWindow& w = map.window();
    EXPECT_EQ(w.row, 8);
    EXPECT_EQ(w.height, 24);
    std::vector<float> cells(100 * 100, 5.0f), out(100 * 20);
    const engine::SourceCells short_{cells.data() + 9 * 100, 100, {0, 9, 100, 23}};
    EXPECT_THROW(warper.resample(map, short_, out.data(), 100), std::invalid_argument);
    const engine::SourceCells narrow{cells.data(), 50, {0, 0, 100, 100}};
    EXPECT_THROW(warper.resample(map, narrow, out.data(), 100), std::invalid_argument);
    const engine::SourceCells all{cells.data(), 100, {0, 0, 100, 100}};
    EXPECT_THROW(warper.resample(map, all, out.data(), 99), std::invalid_argument);
    warper.resample(map, all, out.data(), 100);
    EXPECT_EQ(out.front(), 5.0f);
    EXPECT_EQ(out.back(), 5.0f);
}

// A block that falls wholly outside the source reads nothing and is void.
TEST(Warper, ABlockOutsideTheSourceIsVoid) {
    const double source[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    const double output[6] = {500.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    const engine::AffineTransformer far(source, output);
    WarpSettings s;
    s.sourceWidth = s.sourceHeight = s.outputWidth = s.outputHeight = 100;
    const Warper warper(far, s);
    const engine::BlockMap map = warper.map({0, 0, 100, 100});
    EXPECT_TRUE(map.window().empty());
    std::vector<float> out(100 * 100, 0.0f);
    warper.resample(map, engine::SourceCells{}, out.data(), 100);
    for (const float v : out)
        ASSERT_EQ(v, s.noData);
}

}  // namespace
