/*
 * Builds test grids, warps them along two separate routes, the engine's Warper and GDAL's warp
 * utility, and measures how far the results differ. A test starts with a source grid, asks for a
 * pipeline and a target grid, then passes that target as `like` to both routes so that their cells
 * pair up by index. The exact route carries cell centres back through PROJ and interpolates them
 * by hand, as a reference independent of both warpers. Failures are recorded as gtest
 * expectations, and several functions then return an empty result so that the test can go on.
 */
#include "tests/warp/WarpSupport.h"

#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>
#include <proj.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <sstream>
#include <thread>

#include "engine/services/Systems.h"
#include "tests/common/RealData.h"
#include "tests/common/TempDir.h"
#include "tests/tools/ProgramRunner.h"

namespace fs = std::filesystem;

namespace warp_test {

namespace {

// The static initialiser runs once even when several threads arrive together, so callers can
// simply call this before they look up a driver or open a file.
void registerDrivers() {
    static const bool registered = [] {
        GDALAllRegister();
        return true;
    }();
    (void)registered;
}

// A unique_ptr skips its deleter when it holds null, so a failed create, open or warp can be
// stored in a Dataset and tested like any pointer.
struct DatasetClose {
    void operator()(void* ds) const { GDALClose(ds); }
};
using Dataset = std::unique_ptr<void, DatasetClose>;

struct PjFree {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using Pj = std::unique_ptr<PJ, PjFree>;
// Declare a Context before the Pj objects made in it: locals are destroyed in reverse order, and
// the context has to outlive them.
struct ContextFree {
    void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};
using Context = std::unique_ptr<PJ_CONTEXT, ContextFree>;

// The horizontal part of a system as WKT2 ("" stays "").
std::string horizontalWkt(const std::string& wkt) {
    if (wkt.empty()) return wkt;
    const Context ctx(proj_context_create());
    Pj crs(proj_create(ctx.get(), wkt.c_str()));
    // A compound system joins a horizontal and a vertical one; sub-system 0 is the horizontal.
    // Dropping the vertical part keeps the GDAL route from applying a height change to the cell
    // values.
    if (crs && proj_get_type(crs.get()) == PJ_TYPE_COMPOUND_CRS) {
        crs.reset(proj_crs_get_sub_crs(ctx.get(), crs.get(), 0));
    }
    const char* text = crs ? proj_as_wkt(ctx.get(), crs.get(), PJ_WKT2_2019, nullptr) : nullptr;
    // PROJ owns the text and frees it with crs, so it is copied into the returned string before
    // the locals go. Input that PROJ can't parse or write out comes back unchanged.
    return text ? text : wkt;
}

// Tells whether a system's first axis runs north or south, in which case PROJ coordinates must be
// given as (Y, X). EPSG:4326 puts latitude first and gives true; EPSG:26712 puts easting first and
// gives false.
bool northFirst(PJ_CONTEXT* ctx, const std::string& wkt) {
    Pj crs(proj_create(ctx, horizontalWkt(wkt).c_str()));
    const Pj cs(crs ? proj_crs_get_coordinate_system(ctx, crs.get()) : nullptr);
    const char* direction = nullptr;
    if (!cs || !proj_cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, &direction, nullptr,
                                      nullptr, nullptr, nullptr)) {
        ADD_FAILURE() << "no axes in " << wkt;
        return false;
    }
    const std::string d = direction ? direction : "";
    return d == "north" || d == "south";
}

Dataset memoryDataset(const Grid& g) {
    registerDrivers();
    Dataset ds(
        GDALCreate(GDALGetDriverByName("MEM"), "", g.width, g.height, 1, GDT_Float32, nullptr));
    EXPECT_TRUE(ds);
    // The casts here and below only satisfy the C interface: GDAL reads from these buffers, and
    // the grid stays unchanged.
    GDALSetGeoTransform(ds.get(), const_cast<double*>(g.geoTransform));
    GDALSetProjection(ds.get(), horizontalWkt(g.wkt).c_str());
    GDALRasterBandH band = GDALGetRasterBand(ds.get(), 1);
    GDALSetRasterNoDataValue(band, kNoData);
    EXPECT_EQ(
        GDALRasterIO(band, GF_Write, 0, 0, g.width, g.height, const_cast<float*>(g.cells.data()),
                     g.width, g.height, GDT_Float32, 0, 0),
        CE_None);
    return ds;
}

// The cells and grid of a dataset (band 1, its no-data cells as kNoData).
Grid gridOf(GDALDatasetH ds, const std::string& wkt) {
    Grid g;
    g.width = GDALGetRasterXSize(ds);
    g.height = GDALGetRasterYSize(ds);
    GDALGetGeoTransform(ds, g.geoTransform);
    g.wkt = wkt;
    g.cells.resize(static_cast<size_t>(g.width) * g.height);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, g.width, g.height, g.cells.data(), g.width,
                           g.height, GDT_Float32, 0, 0),
              CE_None);
    int has = 0;
    const double noData = GDALGetRasterNoDataValue(band, &has);
    if (has) {
        for (float& v : g.cells) {
            // The no-data value arrives as a double while the cells are floats, so it is rounded
            // to float first; otherwise a value such as -99999.9, which float can't hold exactly,
            // would match no cell.
            if (v == static_cast<float>(noData)) v = kNoData;
        }
    }
    return g;
}

// GDALWarp of source with args into a dataset in memory.
Grid runGdalWarp(const Grid& source, const std::vector<std::string>& args,
                 const std::string& targetWkt) {
    Dataset in = memoryDataset(source);
    CPLStringList list;
    // The list ends with -s_srs because its value is the next string added; nothing may be put
    // between them. The -dstnodata text has to stay equal to kNoData, which the comparisons use to
    // recognise voids.
    for (const char* a :
         {"-of", "MEM", "-ot", "Float32", "-dstnodata", "-99999", "-et", "0", "-s_srs"}) {
        list.AddString(a);
    }
    list.AddString(horizontalWkt(source.wkt).c_str());
    list.AddString("-t_srs");
    list.AddString(horizontalWkt(targetWkt).c_str());
    for (const std::string& a : args)
        list.AddString(a.c_str());
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(list.List(), nullptr);
    EXPECT_TRUE(options);
    GDALDatasetH sources[] = {in.get()};
    int usage = 0;
    Dataset out(options ? GDALWarp("", nullptr, 1, sources, options, &usage) : nullptr);
    GDALWarpAppOptionsFree(options);
    EXPECT_TRUE(out) << CPLGetLastErrorMsg();
    if (!out) return {};
    return gridOf(out.get(), targetWkt);
}

// 17 significant digits bring a double back exactly when the text is parsed. std::to_string would
// keep six decimals and turn a cell size of 0.00012345678 into 0.000123.
std::string number(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

}  // namespace

Grid Grid::shape() const {
    Grid g;
    g.width = width;
    g.height = height;
    std::copy(geoTransform, geoTransform + 6, g.geoTransform);
    g.wkt = wkt;
    return g;
}

Grid Terrain() {
    Grid g;
    g.width = 600;
    g.height = 500;
    const double gt[6] = {658995.0, 30.0, 0.0, 4929375.0, 0.0, -30.0};
    std::copy(gt, gt + 6, g.geoTransform);
    g.wkt = "EPSG:26712";
    g.cells.resize(static_cast<size_t>(g.width) * g.height);
    for (int r = 0; r < g.height; ++r) {
        for (int c = 0; c < g.width; ++c) {
            // Three kinds of void: a block of 30 rows by 40 columns, a triangle at the top left
            // (row 0 loses columns 0 to 39, row 39 only column 0), and scattered cells such as row
            // 5, column 74, where 35 + 962 = 997.
            const bool hole = r >= 200 && r < 230 && c >= 300 && c < 340;
            const bool corner = r + c < 40;
            const bool single = (r * 7 + c * 13) % 997 == 0;
            g.cells[static_cast<size_t>(r) * g.width + c] =
                hole || corner || single
                    ? kNoData
                    : static_cast<float>(1500 + 80 * std::sin(r * 0.15) * std::cos(c * 0.11) + r +
                                         0.5 * c);
        }
    }
    return g;
}

Grid ReadGeoTiff(const fs::path& path) {
    registerDrivers();
    Dataset ds(GDALOpen(path.c_str(), GA_ReadOnly));
    EXPECT_TRUE(ds) << path;
    if (!ds) return {};
    std::string wkt;
    // The dataset owns srs, so it isn't released here, while the exported text is the caller's to
    // free. Without a system, or when the export fails, wkt stays empty.
    if (OGRSpatialReferenceH srs = GDALGetSpatialRef(ds.get())) {
        char* text = nullptr;
        const char* const options[] = {"FORMAT=WKT2_2019", nullptr};
        if (OSRExportToWktEx(srs, &text, options) == OGRERR_NONE && text) wkt = text;
        CPLFree(text);
    }
    return gridOf(ds.get(), wkt);
}

const Grid& RealQuad() {
    // Must be declared before quad: the initialiser below writes into this directory, and statics
    // are destroyed in reverse order.
    static const sdts_test::TempDir dir;
    static const Grid quad = [] {
        const fs::path plain = dir / "plain.tif";
        const auto run = tools_test::RunProgram(
            {"import", sdts_test::realTransferDir().string(), plain.string(), "-q"});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        return ReadGeoTiff(plain);
    }();
    return quad;
}

std::string ProgramOperation(const Grid& source, const std::string& target) {
    const engine::CoordinateOperation op = engine::CoordinateOperationFor(
        source.wkt, target, source.geoTransform, static_cast<uint32_t>(source.width),
        static_cast<uint32_t>(source.height));
    EXPECT_FALSE(op.pipeline.empty()) << target;
    return op.pipeline;
}

Grid GdalTargetGrid(const Grid& source, const std::string& target, const std::string& pipeline,
                    double cellSize) {
    std::vector<std::string> args = {"-r", "bilinear"};
    if (!pipeline.empty()) args.insert(args.end(), {"-ct", pipeline});
    if (cellSize > 0.0) args.insert(args.end(), {"-tr", number(cellSize), number(cellSize)});
    // Runs a whole warp and keeps only the grid, so the resampling named above has no bearing on
    // the cell values a caller sees.
    return runGdalWarp(source, args, target).shape();
}

Grid GdalWarp(const Grid& source, const Grid& like, const std::string& resampling,
              const std::string& pipeline) {
    const double* g = like.geoTransform;
    // -te takes xmin, ymin, xmax, ymax. As g[5] is negative, the bottom edge is g[3] + height *
    // g[5]: for Terrain's grid 4929375 - 500 * 30 = 4914375. The rotation terms are left out, so
    // `like` must be north-up.
    std::vector<std::string> args = {"-r",
                                     resampling,
                                     "-te",
                                     number(g[0]),
                                     number(g[3] + like.height * g[5]),
                                     number(g[0] + like.width * g[1]),
                                     number(g[3]),
                                     "-ts",
                                     std::to_string(like.width),
                                     std::to_string(like.height)};
    if (!pipeline.empty()) args.insert(args.end(), {"-ct", pipeline});
    Grid out = runGdalWarp(source, args, like.wkt);
    // -te and -ts give back the grid asked for.
    for (int i = 0; i < 6; ++i) {
        // The allowance grows with the value: about 0.005 for a northing of 4929375, but 1e-9 for
        // terms of 1 or less.
        EXPECT_NEAR(out.geoTransform[i], like.geoTransform[i],
                    1e-9 * std::max(1.0, std::fabs(like.geoTransform[i])));
    }
    // Takes over the exact numbers once they are known to agree, so rounding in the edges doesn't
    // travel on with the result.
    std::copy(like.geoTransform, like.geoTransform + 6, out.geoTransform);
    return out;
}

Grid KernelWarp(const Grid& source, const Grid& like, engine::Resampling resampling,
                const engine::PointTransformer& transformer, const KernelRun& run) {
    engine::WarpSettings settings;
    settings.sourceWidth = source.width;
    settings.sourceHeight = source.height;
    settings.outputWidth = like.width;
    settings.outputHeight = like.height;
    settings.resampling = resampling;
    settings.noData = kNoData;
    settings.scaleX = settings.scaleY = run.scale;
    const engine::Warper warper(transformer, settings);
    Grid out = like.shape();
    // Filled with 0 rather than kNoData, so a cell that no block wrote doesn't look like a void.
    out.cells.assign(static_cast<size_t>(out.width) * out.height, 0.0f);
    const int bw = run.blockWidth > 0 ? run.blockWidth : out.width;
    const int bh = run.blockHeight > 0 ? run.blockHeight : out.height;
    std::vector<engine::CellBlock> blocks;
    for (int r = 0; r < out.height; r += bh) {
        for (int c = 0; c < out.width; c += bw) {
            // Blocks at the right and bottom edges are cut to fit: 500 rows in blocks of 64 make
            // seven full ones and a last one of 52.
            blocks.push_back({c, r, std::min(bw, out.width - c), std::min(bh, out.height - r)});
        }
    }
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // The atomic increment gives each index to one thread, and a thread stops at the first
        // index past the end. Blocks don't overlap, so the threads write to out without a lock.
        for (size_t i; (i = next++) < blocks.size();) {
            const engine::BlockMap map = warper.map(blocks[i]);
            // The pointer handed over addresses the window's first cell, not the grid's, while the
            // stride remains the full source width. The output pointer below follows the same
            // scheme for the block.
            const engine::SourceWindow& w = map.window();
            const engine::SourceCells cells{
                source.cells.data() + static_cast<size_t>(w.row) * source.width + w.column,
                source.width, w};
            warper.resample(map, cells,
                            out.cells.data() + static_cast<size_t>(blocks[i].row) * out.width +
                                blocks[i].column,
                            out.width);
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too: 4 threads means three started here, and 1
    // or less runs everything on the caller.
    for (int t = 1; t < run.threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    return out;
}

ExactPositions ExactSourcePositions(const Grid& source, const Grid& like,
                                    const std::string& pipeline) {
    const Context ctx(proj_context_create());
    const Pj op(proj_create(ctx.get(), pipeline.c_str()));
    EXPECT_TRUE(op) << pipeline;
    ExactPositions e;
    if (!op) return e;
    const bool swapOut = northFirst(ctx.get(), like.wkt);
    const bool swapIn = northFirst(ctx.get(), source.wkt);
    const double* s = source.geoTransform;
    // Determinant of the geotransform's 2 x 2 part, used below to turn map coordinates into pixel
    // coordinates. For north-up cells of 30 m it is 30 * -30 = -900.
    const double det = s[1] * s[5] - s[2] * s[4];
    const double* g = like.geoTransform;
    const size_t n = static_cast<size_t>(like.width) * like.height;
    e.x.resize(n);
    e.y.resize(n);
    e.ok.resize(n);
    for (int r = 0; r < like.height; ++r) {
        for (int c = 0; c < like.width; ++c) {
            // The half cell moves from the corner to the centre of the cell, the point at which a
            // warper samples.
            const double X = g[0] + (c + 0.5) * g[1] + (r + 0.5) * g[2];
            const double Y = g[3] + (c + 0.5) * g[4] + (r + 0.5) * g[5];
            PJ_COORD p = swapOut ? proj_coord(Y, X, 0, 0) : proj_coord(X, Y, 0, 0);
            // The pipeline leads from source to target, so the inverse takes an output centre back
            // to the source.
            p = proj_trans(op.get(), PJ_INV, p);
            const double E = swapIn ? p.xy.y : p.xy.x;
            const double N = swapIn ? p.xy.x : p.xy.y;
            const size_t i = static_cast<size_t>(r) * like.width + c;
            // PROJ marks a failed point with infinite coordinates. The position is still computed
            // below, so readers must check ok before they use x and y.
            e.ok[i] = std::isfinite(E) && std::isfinite(N) && std::fabs(E) < 1e30;
            // Inverts the geotransform by Cramer's rule. On Terrain's grid a point 45 m east and
            // 30 m south of the origin gives x = (-30 * 45) / -900 = 1.5 and y = (30 * -30) / -900
            // = 1.
            e.x[i] = (s[5] * (E - s[0]) - s[2] * (N - s[3])) / det;
            e.y[i] = (-s[4] * (E - s[0]) + s[1] * (N - s[3])) / det;
        }
    }
    return e;
}

// Takes the vector by value because it sorts it. voidMismatches and equal stay 0 here; Compare
// fills them in afterwards.
Differences Summarise(std::vector<double> d) {
    Differences out;
    out.count = d.size();
    if (d.empty()) return out;
    std::sort(d.begin(), d.end());
    // With an even count this is the upper of the two middle values, not their mean. The p99 index
    // is truncated: 150 values give 148, the last but one.
    out.median = d[d.size() / 2];
    out.p99 = d[std::min(d.size() - 1, static_cast<size_t>(d.size() * 0.99))];
    out.max = d.back();
    return out;
}

Differences Compare(const Grid& a, const Grid& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    // The loop indexes both grids by a's size, so grids of different sizes must leave here; the
    // expectations above only record the failure.
    if (a.cells.size() != b.cells.size()) return {};
    std::vector<double> d;
    size_t mismatches = 0, equal = 0;
    for (size_t i = 0; i < a.cells.size(); ++i) {
        const bool va = a.cells[i] != kNoData;
        const bool vb = b.cells[i] != kNoData;
        if (va != vb) ++mismatches;
        if (va && vb) {
            d.push_back(std::fabs(static_cast<double>(a.cells[i]) - b.cells[i]));
            if (a.cells[i] == b.cells[i]) ++equal;
        }
    }
    Differences out = Summarise(std::move(d));
    out.voidMismatches = mismatches;
    out.equal = equal;
    return out;
}

Differences FromExactBilinear(const Grid& source, const Grid& warped, const ExactPositions& exact) {
    std::vector<double> d;
    for (size_t i = 0; i < warped.cells.size(); ++i) {
        const float v = warped.cells[i];
        // Comes before any use of the position: converting an infinite or NaN value to int below
        // would be undefined.
        if (v == kNoData || !exact.ok[i]) continue;
        // Cell centres lie at half coordinates, so the shift makes whole numbers fall on centres.
        // A position of 10.75 becomes 10.25: cell 10 weighs 0.75 and cell 11 weighs 0.25.
        const double x = exact.x[i] - 0.5;
        const double y = exact.y[i] - 0.5;
        // Floor, not a bare cast, which would turn -0.3 into 0 and let a position outside the
        // first centre through the check below.
        const int x0 = static_cast<int>(std::floor(x));
        const int y0 = static_cast<int>(std::floor(y));
        if (x0 < 0 || y0 < 0 || x0 + 1 >= source.width || y0 + 1 >= source.height) continue;
        const float a = source.at(x0, y0), b = source.at(x0 + 1, y0);
        const float e = source.at(x0, y0 + 1), f = source.at(x0 + 1, y0 + 1);
        if (a == kNoData || b == kNoData || e == kNoData || f == kNoData) continue;
        const double fx = x - x0, fy = y - y0;
        const double value = (a * (1 - fx) + b * fx) * (1 - fy) + (e * (1 - fx) + f * fx) * fy;
        d.push_back(std::fabs(v - value));
    }
    return Summarise(std::move(d));
}

std::string Describe(const Differences& d) {
    std::ostringstream s;
    s << d.count << " cells: median " << d.median << ", p99 " << d.p99 << ", max " << d.max
      << "; void on one side " << d.voidMismatches << "; equal " << d.equal;
    return s.str();
}

}  // namespace warp_test
