// The datum shift a NAD27 grid gets when it is reprojected into NAD83 or WGS 84. Without the
// NADCON grid (Debian ships none) the best PROJ can do goes through WGS 84 (Helmert shifts of
// 7-24 m accuracy); the ballpark, which keeps latitude and longitude unchanged, lies about 70 m
// away here. A machine with the grid installed lands within the same tolerance.
#include <gtest/gtest.h>

#include <ogr_spatialref.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/MapSystem.h"
#include "host/ReprojectionNet.h"
#include "host/ZlGridLayer.h"
#include "tests/common/TempDir.h"
#include "tests/host/HostTestSupport.h"

using namespace host_test;

namespace {

constexpr uint32_t kWidth = 40, kHeight = 30;
// North-west corner of the grid (cell corners), 150 km west of the zone's central meridian.
constexpr double kWest = 300000.0, kNorth = 4500030.0, kCell = 30.0;
constexpr double kTolerance = 25.0;    // metres from the position through WGS 84
constexpr double kBallparkGap = 40.0;  // least distance in metres from the ballpark position

using Transformation = std::unique_ptr<OGRCoordinateTransformation>;

// Transformations applied one after the other. Between two steps the numbers pass unchanged,
// which is how a ballpark treats latitude and longitude of one datum as those of another.
class Route {
public:
    Route(std::initializer_list<std::pair<const OGRSpatialReference*, const OGRSpatialReference*>>
              steps) {
        for (const auto& [from, to] : steps)
            steps_.emplace_back(OGRCreateCoordinateTransformation(from, to));
    }
    bool valid() const {
        return std::all_of(steps_.begin(), steps_.end(),
                           [](const auto& s) { return s != nullptr; });
    }
    bool apply(double& x, double& y) const {
        for (const auto& step : steps_)
            if (!step->Transform(1, &x, &y)) return false;
        return true;
    }

private:
    std::vector<Transformation> steps_;
};

OGRSpatialReference geographicOf(const OGRSpatialReference& srs) {
    std::unique_ptr<OGRSpatialReference> geo(srs.CloneGeogCS());
    geo->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return *geo;
}

// Distance in metres between two points of srs (degrees are turned into metres on the sphere).
double distance(const OGRSpatialReference& srs, double x1, double y1, double x2, double y2) {
    double dx = x1 - x2, dy = y1 - y2;
    if (srs.IsGeographic()) {
        constexpr double kMetresPerDegree = 111195.0;
        dx *= kMetresPerDegree * std::cos(y1 * M_PI / 180.0);
        dy *= kMetresPerDegree;
    }
    return std::hypot(dx, dy);
}

// North-west corner of the bounding box of the grid's outline mapped through route, as the warp
// lays out its output.
bool mappedCorner(const Route& route, double& west, double& north) {
    west = std::numeric_limits<double>::max();
    north = std::numeric_limits<double>::lowest();
    constexpr int kSteps = 20;
    const double width = kWidth * kCell, height = kHeight * kCell;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = static_cast<double>(i) / kSteps;
        const double outline[4][2] = {{kWest + t * width, kNorth},
                                      {kWest + t * width, kNorth - height},
                                      {kWest, kNorth - t * height},
                                      {kWest + width, kNorth - t * height}};
        for (const auto& point : outline) {
            double x = point[0], y = point[1];
            if (!route.apply(x, y)) return false;
            west = std::min(west, x);
            north = std::max(north, y);
        }
    }
    return true;
}

class DatumShiftTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        GridLayout grid = utmGrid(kWidth, kHeight);
        grid.box.dXmin = kWest + kCell / 2;
        grid.box.dXmax = kWest + kCell * (kWidth - 0.5);
        grid.box.dYmax = kNorth - kCell / 2;
        grid.box.dYmin = kNorth - kCell * (kHeight - 0.5);
        auto store = makeStore(dir / "source.tif", grid);
        ASSERT_TRUE(store);
        // Each cell holds its column, so a warped cell tells where in the source it was read.
        fillStore(*store, grid, [](uint32_t, uint32_t c) { return static_cast<float>(c); });
        store->putCoorSystem(&file.geo);
        store->putProjection(&file.prj);
        layer.reset(ZlGridLayer::NewLayer(store.release()));
        ASSERT_TRUE(layer);
        source.importFromWkt(file.prj.GetWkt().c_str());
        source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    }

    struct LayerReleaser {
        void operator()(ZlLayer* l) const { ZlLayer::ReleaseLayer(l); }
    };
    using LayerPtr = std::unique_ptr<ZlGridLayer, LayerReleaser>;

    sdts_test::TempDir dir;
    Utm12Records file;
    OGRSpatialReference source;
    LayerPtr layer;
};

TEST_P(DatumShiftTest, GridLandsWhereTheShiftThroughWgs84PutsItNotAtTheBallpark) {
    const int code = GetParam();
    MapSystem map = MakeMapSystem("EPSG:" + std::to_string(code));
    ReprojectionNet tool;
    base::StopFlag* noStop = nullptr;
    LayerPtr out(tool.Reproject(layer.get(), wide(dir.path()), map.coorSys.get(),
                                map.projection.get(), ReprojectionNet::kBilinear, noStop));
    ASSERT_TRUE(out) << tool.lastError();
    const std::string path = ZlSystem::WideToUtf8(out->getFileName());
    out.reset();

    const OGRSpatialReference target = epsg(code);
    const OGRSpatialReference wgs84 = epsg(4326);
    const OGRSpatialReference sourceGeo = geographicOf(source);
    const OGRSpatialReference targetGeo = geographicOf(target);
    const Route throughWgs84{{&source, &wgs84}, {&wgs84, &target}};
    const Route ballpark{{&source, &sourceGeo}, {&targetGeo, &target}};
    const Route backThroughWgs84{{&target, &wgs84}, {&wgs84, &source}};
    const Route backBallpark{{&target, &targetGeo}, {&sourceGeo, &source}};
    for (const Route* route : {&throughWgs84, &ballpark, &backThroughWgs84, &backBallpark})
        ASSERT_TRUE(route->valid());

    Dataset ds = openTiff(path);
    ASSERT_TRUE(ds);
    double gt[6];
    ASSERT_EQ(GDALGetGeoTransform(ds.get(), gt), CE_None);

    // The output's layout: its north-west corner.
    double west = 0, north = 0, ballparkWest = 0, ballparkNorth = 0;
    ASSERT_TRUE(mappedCorner(throughWgs84, west, north));
    ASSERT_TRUE(mappedCorner(ballpark, ballparkWest, ballparkNorth));
    EXPECT_LT(distance(target, gt[0], gt[3], west, north), kTolerance);
    EXPECT_GT(distance(target, gt[0], gt[3], ballparkWest, ballparkNorth), kBallparkGap);

    // The warp itself: the source column each output cell was read from. The shift runs mostly
    // east-west here, so the column alone tells the routes apart.
    const std::vector<float> cells = readCells(ds.get());
    const int w = GDALGetRasterXSize(ds.get()), h = GDALGetRasterYSize(ds.get());
    int checked = 0;
    double worst = 0.0, nearestBallpark = std::numeric_limits<double>::max();
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const double x = gt[0] + (c + 0.5) * gt[1], y = gt[3] + (r + 0.5) * gt[5];
            double rx = x, ry = y, bx = x, by = y;
            ASSERT_TRUE(backThroughWgs84.apply(rx, ry));
            ASSERT_TRUE(backBallpark.apply(bx, by));
            const double col = (rx - kWest) / kCell - 0.5;
            const double row = (kNorth - ry) / kCell - 0.5;
            if (col < 2 || row < 2 || col > kWidth - 3 || row > kHeight - 3) continue;
            const float v = cells[static_cast<size_t>(r) * w + c];
            ASSERT_NE(v, kNoData) << r << "," << c;
            worst = std::max(worst, std::fabs(v - col) * kCell);
            nearestBallpark =
                std::min(nearestBallpark, std::fabs(v - ((bx - kWest) / kCell - 0.5)) * kCell);
            ++checked;
        }
    }
    EXPECT_GT(checked, 300);
    EXPECT_LT(worst, kTolerance);
    EXPECT_GT(nearestBallpark, kBallparkGap);
}

INSTANTIATE_TEST_SUITE_P(Nad27Utm12To, DatumShiftTest, ::testing::Values(26912, 4269, 4326),
                         [](const auto& info) { return "EPSG" + std::to_string(info.param); });

}  // namespace
