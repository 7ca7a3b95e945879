// Reprojection of a grid layer through GDAL's warper.
#include <gtest/gtest.h>

#include <ogr_spatialref.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "engine/services/RasterReadBack.h"
#include "host/MapSystem.h"
#include "host/ReprojectionNet.h"
#include "host/ZlGridLayer.h"
#include "tests/common/HostProbes.h"
#include "tests/common/TempDir.h"
#include "tests/host/HostTestSupport.h"

using namespace host_test;

namespace {

constexpr uint32_t kWidth = 60, kHeight = 50;
// A no-data hole: rows 20-29, columns 25-34.
bool inHole(double row, double col, double margin) {
    // A positive margin widens the hole, a negative one shrinks it. With 1.5 the rows run from
    // 18.5 to 30.5, with -1.5 from 21.5 to 27.5. Cells between the two lie near the hole's edge,
    // where bilinear weights mix values and voids, and the test expects nothing of them.
    return row >= 20 - margin && row <= 29 + margin && col >= 25 - margin && col <= 34 + margin;
}
// Linear in the cell indices, so bilinear resampling reproduces it exactly.
double surface(double row, double col) {
    return 100.0 + 0.5 * col + 0.25 * row;
}

// The directory's order is unspecified, so the tests compare the list itself only where a single
// file is expected, and otherwise just its length.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        files.push_back(entry.path());
    return files;
}

// Holds a source layer on NAD27 / UTM zone 12N with a known surface and a hole in it. The tests
// warp it into the same directory, so a listing of that directory shows what a run left behind.
class ReprojectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 150 km west of the zone's central meridian: the grid turns by about 1.5 degrees in
        // geographic coordinates, so the output has empty corners.
        GridLayout grid = utmGrid(kWidth, kHeight, 64);
        // Both edges move by the same amount, which keeps the cells at 30 m. The centre of the
        // first cell then lies at easting 300015, the figure the target test's inverse calculation
        // rests on.
        grid.box.dXmin -= 150000.0;
        grid.box.dXmax -= 150000.0;
        auto store = makeStore(dir / "source.tif", grid);
        ASSERT_TRUE(store);
        // As the import does: the grid waits uncompressed for the warper.
        ASSERT_TRUE(store->PrepareForReprojection());
        fillStore(*store, grid, [](uint32_t r, uint32_t c) {
            return inHole(r, c, 0) ? kNoData : static_cast<float>(surface(r, c));
        });
        store->putCoorSystem(&file.geo);
        store->putProjection(&file.prj);
        // The store is given up to the layer here, so from now on the file is reached and closed
        // through the layer alone.
        layer.reset(ZlGridLayer::NewLayer(store.release()));
        ASSERT_TRUE(layer);
    }

    // Layers are ended through ReleaseLayer and not by delete. The tests reset these pointers to
    // close a file before they open, move or remove it.
    struct LayerReleaser {
        void operator()(ZlLayer* l) const { ZlLayer::ReleaseLayer(l); }
    };
    using LayerPtr = std::unique_ptr<ZlGridLayer, LayerReleaser>;

    // Method 1 is the bilinear one, which the target test checks against the surface. The new file
    // goes into the test's own directory, beside the source.
    LayerPtr reproject(MapSystem& target, base::StopFlag* stop = nullptr, int method = 1) {
        base::StopFlag* stopPtr = stop;
        return LayerPtr(tool.Reproject(layer.get(), wide(dir.path()), target.coorSys.get(),
                                       target.projection.get(), method, stopPtr));
    }

    sdts_test::TempDir dir;
    Utm12Records file;
    LayerPtr layer;
    ReprojectionNet tool;
};

// One system to warp to, with what is expected of the corners of the output.
struct TargetCase {
    int epsgCode;
    bool rotated;  // the grid turns against the target's axes
};

class ReprojectTargetTest : public ReprojectTest,
                            public ::testing::WithParamInterface<TargetCase> {};

// Works backwards: each output cell's centre is transformed into the source grid, and the surface
// computed there is compared with the cell. The warper's choice of output size and origin
// therefore need not be known in advance.
TEST_P(ReprojectTargetTest, CellsAreTheBilinearValuesAndNoDataStaysNoData) {
    const int code = GetParam().epsgCode;
    MapSystem target = MakeMapSystem("EPSG:" + std::to_string(code));
    base::StopFlag stop;
    LayerPtr out = reproject(target, &stop);
    ASSERT_TRUE(out) << tool.lastError();
    EXPECT_EQ(tool.GetReprojectionProgress(), 100.0);
    const std::filesystem::path outPath = ZlSystem::WideToUtf8(out->getFileName());
    EXPECT_EQ(outPath.parent_path(), dir.path());
    // A prefix test: rfind from position 0 gives 0 only if the name begins with these letters. The
    // rest of the name is left open.
    EXPECT_EQ(outPath.filename().string().rfind("zlr", 0), 0u);
    EXPECT_EQ(outPath.extension(), ".tif");
    out.reset();  // closed, as the import releases it before moving it

    engine::RasterFileInfo info;
    ASSERT_TRUE(engine::ReadRasterFileInfo(wide(outPath), info));
    EXPECT_TRUE(sameSystem(epsg(code), info.crsWkt)) << info.crsName;
    EXPECT_TRUE(info.hasNoData);
    EXPECT_EQ(info.noData, kNoData);
    EXPECT_EQ(info.blockWidth, 64);
    EXPECT_EQ(info.compression, "DEFLATE");

    Dataset ds = openTiff(outPath);
    const std::vector<float> cells = readCells(ds.get());
    double gt[6];
    GDALGetGeoTransform(ds.get(), gt);
    OGRSpatialReference source;
    source.importFromWkt(file.prj.GetWkt().c_str());
    // Puts easting or longitude first, whatever order the authority defines, so x and y from the
    // geotransform can be passed as they are. EPSG:4326 by its definition has latitude first, and
    // swapped coordinates would land far from the grid.
    source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference targetSrs = epsg(code);
    std::unique_ptr<OGRCoordinateTransformation> back(
        OGRCreateCoordinateTransformation(&targetSrs, &source));
    ASSERT_TRUE(back);

    // Where the output cell's centre falls in the source grid (cell indices, centre = index).
    const int w = info.width, h = info.height;
    // Each kind of cell is counted, so that the test cannot pass because its conditions matched
    // nothing.
    int checkedValues = 0, checkedHoles = 0, outside = 0;
    double worst = 0.0;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            // The geotransform gives the outer corner of the grid; the added half reaches the
            // cell's centre.
            double x = gt[0] + (c + 0.5) * gt[1], y = gt[3] + (r + 0.5) * gt[5];
            ASSERT_TRUE(back->Transform(1, &x, &y));
            // Back to source indices, whole at the centres: x = 300015 gives column 0 and y =
            // 4500015 gives row 0, while the outer edges at 300000 and 4500030 give -0.5.
            const double col = (x - 300000.0) / 30.0 - 0.5;
            const double row = (4500030.0 - y) / 30.0 - 0.5;
            const float v = cells[static_cast<size_t>(r) * w + c];
            // The source covers columns -0.5 to 59.5 and rows -0.5 to 49.5. The limits lie 0.2 of
            // a cell further out, which leaves room for the error of the approximated
            // transformation; cells in that band are not checked.
            if (col < -0.7 || row < -0.7 || col > kWidth - 0.3 || row > kHeight - 0.3) {
                EXPECT_EQ(v, kNoData) << "outside the source at " << r << "," << c;
                ++outside;
            } else if (inHole(row, col, -1.5)) {
                // At least 1.5 cells inside the hole all four neighbours of the point are void, so
                // there is no value to interpolate from.
                EXPECT_EQ(v, kNoData) << "inside the hole at " << r << "," << c;
                ++checkedHoles;
            } else if (col >= 1 && row >= 1 && col <= kWidth - 2 && row <= kHeight - 2 &&
                       !inHole(row, col, 1.5)) {
                // Here all four neighbours hold values: the point is at least one cell from the
                // grid's edge and more than 1.5 from the hole.
                ASSERT_NE(v, kNoData) << r << "," << c;
                // The surface rises by 0.5 a column and 0.25 a row. An eighth of a cell off in
                // both directions makes 0.0625 + 0.03125 = 0.094, just under the limit of 0.1;
                // half a cell off makes 0.375.
                worst = std::max(worst, std::fabs(v - surface(row, col)));
                ++checkedValues;
            }
        }
    }
    // Within what GDAL's interpolated transformation allows (1/8 cell); nearest would be off
    // by up to 3/8.
    EXPECT_LT(worst, 0.1);
    EXPECT_GT(checkedValues, 1500);
    EXPECT_GT(checkedHoles, 20);
    if (GetParam().rotated) {
        EXPECT_GT(outside, 50) << "a rotated grid leaves empty corners";
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, ReprojectTargetTest,
                         ::testing::Values(TargetCase{4326, true}, TargetCase{26912, false}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the colon of the usual notation is left out.
                             return "EPSG" + std::to_string(info.param.epsgCode);
                         });

TEST_F(ReprojectTest, TheMethodAskedAndTheOptionsCellSizeAreTaken) {
    // Nearest neighbour onto 60 m cells of the zone next door: every value is a source cell's
    // (the surface's values at whole indices), and the grid has the asked cell size.
    MapSystem target = MakeMapSystem("EPSG:26912");
    engine::ImportOptions options;
    options.target.resolutionX = 60.0;
    options.target.resolutionY = 60.0;
    // The options stay with the tool and apply to the calls that follow, so they are set before
    // the warp.
    tool.SetOptions(options);
    LayerPtr out = reproject(target, nullptr, ReprojectionNet::kNearest);
    ASSERT_TRUE(out) << tool.lastError();
    const std::filesystem::path outPath = ZlSystem::WideToUtf8(out->getFileName());
    out.reset();
    Dataset ds = openTiff(outPath);
    double gt[6];
    GDALGetGeoTransform(ds.get(), gt);
    EXPECT_EQ(gt[1], 60.0);
    EXPECT_EQ(gt[5], -60.0);
    int values = 0;
    for (float v : readCells(ds.get())) {
        // Voids come from the hole and from output cells that the source does not cover; they are
        // no surface values.
        if (v == kNoData) continue;
        ++values;
        // 100 + 0.5 c + 0.25 r at whole c, r: a multiple of 0.25.
        EXPECT_EQ(std::fmod(v * 4.0, 1.0), 0.0) << v;
    }
    // The 3000 source cells of 30 m cover the area of about 750 cells of 60 m, less some 25 for
    // the hole. The bound lies well below that and only shows that the loop had values to test.
    EXPECT_GT(values, 300);
}

// The import's reprojection path: the source store at the destination name becomes a layer,
// is warped, released, and the warped file is moved over it.
TEST_F(ReprojectTest, ImportSequenceLeavesTheWarpedGridAtTheDestinationOnly) {
    MapSystem target = MakeMapSystem("EPSG:4326");
    // Taken while the layer still exists, since the layer is released before the move.
    const std::wstring destination = layer->getFileName();
    base::StopFlag stop;
    LayerPtr out = reproject(target, &stop);
    ASSERT_TRUE(out) << tool.lastError();
    layer.reset();
    const std::wstring warped = out->getFileName();
    out.reset();
    // Both layers are closed by now. The destination still holds the source grid, which the move
    // has to replace.
    EXPECT_TRUE(ZlLayer::RenameLayerFiles(warped, destination, nullptr, nullptr, nullptr));
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::filesystem::path>{dir / "source.tif"});
    engine::RasterFileInfo info;
    ASSERT_TRUE(engine::ReadRasterFileInfo(destination, info));
    EXPECT_EQ(info.crsName, "WGS 84 (EPSG:4326)");
    EXPECT_TRUE(info.hasValid);
    // The surface is lowest at its north-west cell, where it is 100. The half unit allows for
    // output centres that do not fall on that cell's centre.
    EXPECT_NEAR(info.minValue, surface(0, 0), 0.5);
}

// The file names the datum shift the cells moved by; a ballpark (PROJ knows no shift of known
// accuracy to the target's datum) is refused, leaving nothing, unless the map allows it.
TEST_F(ReprojectTest, ADatumShiftIsNamedAndABallparkRefusedUnlessTheMapAllows) {
    // Warps once and sums up the outcome as text: the refusal with its reason, the operation named
    // in the file, or an empty string where the file names none. It removes its output, so that
    // the later listing shows only what a refused run leaves.
    const auto shiftIn = [this](MapSystem& target) {
        LayerPtr out = reproject(target);
        if (!out) return std::string("refused: ") + tool.lastError();
        const std::filesystem::path outPath = ZlSystem::WideToUtf8(out->getFileName());
        out.reset();
        Dataset ds = openTiff(outPath);
        const char* item = GDALGetMetadataItem(ds.get(), "COORDINATE_OPERATION", nullptr);
        std::filesystem::remove(outPath);
        return std::string(item ? item : "");
    };
    MapSystem wgs84 = MakeMapSystem("EPSG:4326");
    EXPECT_EQ(shiftIn(wgs84).rfind("NAD27 to WGS 84 (", 0), 0u) << shiftIn(wgs84);
    // NAD27 in the next zone: the datum is the source's own, so the cells move by projection alone
    // and no operation is named.
    MapSystem zone13 = MakeMapSystem("EPSG:26713");
    EXPECT_EQ(shiftIn(zone13), "");
    // An ellipsoid without a datum, so PROJ has nothing to tie it to NAD27 with a known accuracy.
    MapSystem unknown = MakeMapSystem("+proj=longlat +ellps=clrk80 +type=crs");
    const std::string refused = shiftIn(unknown);
    EXPECT_EQ(refused.rfind("refused: PROJ knows no datum shift of known accuracy", 0), 0u)
        << refused;
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::filesystem::path>{dir / "source.tif"});
    engine::ImportOptions allowing;
    // Same target, same tool: only this option turns the refusal into a file, which then carries
    // the ballpark's name.
    allowing.warp.allowBallpark = true;
    tool.SetOptions(allowing);
    EXPECT_EQ(shiftIn(unknown),
              "Ballpark geographic offset from NAD27 to unknown, accuracy unknown");
}

TEST_F(ReprojectTest, StopDuringTheWarpGivesNullAndLeavesNoFile) {
    MapSystem target = MakeMapSystem("EPSG:4326");
    double stoppedAt = -1.0;
    // The flag is raised from within the warp's own polling, once the progress has passed a fifth,
    // so the stop falls in the middle of the work without any timing.
    sdts_test::ObservedStop stop([&] {
        const double fraction = tool.GetReprojectionProgress() / 100.0;
        if (fraction > 0.2 && !stop) {
            stoppedAt = fraction;
            stop = true;
        }
    });
    EXPECT_FALSE(reproject(target, &stop));
    EXPECT_GT(stoppedAt, 0.2);
    EXPECT_LT(stoppedAt, 1.0);
    EXPECT_LT(tool.GetReprojectionProgress(), 100.0);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::filesystem::path>{dir / "source.tif"});
}

// The cases share one tool and one source layer, so a failure must also leave both fit for the
// next call. Each has to give a reason in lastError().
TEST_F(ReprojectTest, FailuresGiveNullAndLeaveNoFile) {
    MapSystem wgs84 = MakeMapSystem("EPSG:4326");
    // A system on Mars: it is a valid target, but there is no transformation to it from a system
    // on the Earth.
    MapSystem mars = MakeMapSystem("IAU_2015:49900");
    // Left empty, so its coordinate system and projection are both passed as null.
    MapSystem none;
    base::StopFlag stopped{true};
    struct Case {
        const char* label;
        MapSystem* target;
        base::StopFlag* stop;
        int method;
    } cases[] = {
        {"stop set before", &wgs84, &stopped, 1},
        {"unknown method", &wgs84, nullptr, 9},
        {"no target", &none, nullptr, 1},
        {"no transformation", &mars, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(reproject(*c.target, c.stop, c.method));
        EXPECT_FALSE(tool.lastError().empty());
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::filesystem::path>{dir / "source.tif"});
    }

    // A layer without a coordinate system cannot be reprojected.
    const GridLayout grid = utmGrid(10, 10);
    auto bare = makeStore(dir / "bare.tif", grid);
    fillStore(*bare, grid, [](uint32_t, uint32_t) { return 1.0f; });
    LayerPtr bareLayer(ZlGridLayer::NewLayer(bare.release()));
    base::StopFlag* noStop = nullptr;
    EXPECT_FALSE(
        tool.Reproject(bareLayer.get(), wide(dir.path()), wgs84.coorSys.get(), nullptr, 1, noStop));
    EXPECT_FALSE(
        tool.Reproject(nullptr, wide(dir.path()), wgs84.coorSys.get(), nullptr, 1, noStop));
    // The two files are the fixture's source and bare.tif made above; neither refused call added
    // one.
    EXPECT_EQ(filesIn(dir.path()).size(), 2u);
}

TEST_F(ReprojectTest, ProgressCanBeReadFromAnotherThreadWhileItRuns) {
    MapSystem target = MakeMapSystem("EPSG:26912");
    std::atomic<bool> done{false};
    std::vector<double> seen;
    // Only the watcher touches the vector while it runs, and the main thread reads it after the
    // join, so it needs no lock. The flag that ends the loop is atomic.
    std::thread watcher([&] {
        while (!done)
            seen.push_back(tool.GetReprojectionProgress());
    });
    LayerPtr out = reproject(target);
    done = true;
    // Joined before the assertions: an ASSERT that fails returns from the test, and destroying a
    // thread that is still joinable ends the whole process.
    watcher.join();
    ASSERT_TRUE(out);
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(*std::min_element(seen.begin(), seen.end()), 0.0);
    EXPECT_LE(*std::max_element(seen.begin(), seen.end()), 100.0);
    // Readings may repeat but not fall, so a display fed from them does not jump back.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

}  // namespace
