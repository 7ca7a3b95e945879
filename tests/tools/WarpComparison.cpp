/*
 * Measures how far a warped raster lies from a reference and reduces the cell differences to a
 * count, median, 99th percentile and maximum. Rasters are loaded into a plain grid of floats, and
 * both comparisons feed their differences to one summary. One reference is computed here by
 * carrying cell centres back through PROJ and interpolating; the other is a second raster on the
 * same grid, which GDAL's warper can produce from the same source. Failed checks are reported
 * through gtest expectations, which do not stop the function, so the code returns early with empty
 * differences where it cannot go on.
 */
#include "tests/tools/WarpComparison.h"

#include <gtest/gtest.h>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "tests/tools/RasterReadBack.h"

namespace fs = std::filesystem;

namespace tools_test {

namespace {

// The first band of a raster with its georeferencing. Cells are stored row by row from row 0, and
// gt is GDAL's geotransform: origin x, cell width, a rotation term, origin y, another rotation
// term, cell height. The noData default holds when the file declares none.
struct Grid {
    int width = 0;
    int height = 0;
    double gt[6] = {};
    double noData = -99999.0;
    std::string wkt;
    std::vector<float> cells;

    float at(int column, int row) const { return cells[static_cast<size_t>(row) * width + column]; }
    // The marker is narrowed to float first, since a double such as 0.1 never equals its float
    // copy. NaN is tested apart because it compares unequal even to itself.
    bool valid(float v) const { return v != static_cast<float>(noData) && !std::isnan(v); }
};

// The WKT of a system without its vertical part ("" stays "").
std::string horizontalWkt(const std::string& wkt) {
    if (wkt.empty()) return wkt;
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    // Starts as the input, so a system that cannot be parsed, is not compound or cannot be
    // exported comes back unchanged.
    std::string out = wkt;
    if (OSRSetFromUserInput(srs, wkt.c_str()) == OGRERR_NONE && OSRIsCompound(srs) &&
        OSRStripVertical(srs) == OGRERR_NONE) {
        char* text = nullptr;
        const char* const options[] = {"FORMAT=WKT2_2019", nullptr};
        if (OSRExportToWktEx(srs, &text, options) == OGRERR_NONE && text) out = text;
        CPLFree(text);
    }
    OSRDestroySpatialReference(srs);
    return out;
}

Grid load(const fs::path& path) {
    Raster r = ReadRaster(path);
    Grid g;
    g.width = r.width;
    g.height = r.height;
    std::copy(r.geoTransform, r.geoTransform + 6, g.gt);
    if (r.hasNoData) g.noData = r.noData;
    g.wkt = std::move(r.wkt);
    if (!r.cells.empty()) g.cells = std::move(r.cells[0]);
    return g;
}

// Takes the differences by value because it sorts them. With 150 values the median is d[75] (the
// upper of the two middle ones) and p99 is d[148], from 148.5 cut down. An empty list leaves the
// statistics at zero, so callers should look at count before trusting them.
Differences summarise(std::vector<double> d, size_t voidMismatches) {
    Differences out;
    out.voidMismatches = voidMismatches;
    out.count = d.size();
    if (d.empty()) return out;
    std::sort(d.begin(), d.end());
    out.median = d[d.size() / 2];
    out.p99 = d[std::min(d.size() - 1, static_cast<size_t>(d.size() * 0.99))];
    out.max = d.back();
    return out;
}

struct PjFree {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using Pj = std::unique_ptr<PJ, PjFree>;
struct ContextFree {
    void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};

// A system, or the horizontal part of a compound one.
Pj horizontal(PJ_CONTEXT* ctx, const std::string& wkt) {
    Pj crs(proj_create(ctx, wkt.c_str()));
    if (crs && proj_get_type(crs.get()) == PJ_TYPE_COMPOUND_CRS) {
        // Sub-system 0 of a compound system is its horizontal one. It is fetched before reset
        // destroys the compound it comes from.
        crs.reset(proj_crs_get_sub_crs(ctx, crs.get(), 0));
    }
    return crs;
}

}  // namespace

Differences FromExactBilinear(const fs::path& sourcePath, const fs::path& warpedPath) {
    const Grid source = load(sourcePath);
    const Grid warped = load(warpedPath);
    // Declared before the PJ objects so that it is destroyed after them; they were created in this
    // context.
    std::unique_ptr<PJ_CONTEXT, ContextFree> ctx(proj_context_create());
    // The direction is warped to source: each output cell asks where its value came from.
    const Pj from = horizontal(ctx.get(), warped.wkt);
    const Pj to = horizontal(ctx.get(), source.wkt);
    EXPECT_TRUE(from && to) << "systems unreadable";
    if (!from || !to) return {};

    // The source's area in its own latitudes and longitudes, as GDAL's warper gives it to PROJ.
    const Pj geodetic(proj_crs_get_geodetic_crs(ctx.get(), to.get()));
    const Pj toGeodetic(
        proj_create_crs_to_crs_from_pj(ctx.get(), to.get(), geodetic.get(), nullptr, nullptr));
    const Pj toDegrees(proj_normalize_for_visualization(ctx.get(), toGeodetic.get()));
    double west = 0, south = 0, east = 0, north = 0;
    // Corners go in as xmin, ymin, xmax, ymax. The cell height is negative in a north-up raster,
    // so origin y 1000 with 10 rows of -30 gives ymin 700. The edges are sampled at 21 points
    // between corners, since a straight edge may bulge in degrees.
    EXPECT_TRUE(proj_trans_bounds(ctx.get(), toDegrees.get(), PJ_FWD, source.gt[0],
                                  source.gt[3] + source.height * source.gt[5],
                                  source.gt[0] + source.width * source.gt[1], source.gt[3], &west,
                                  &south, &east, &north, 21));
    PJ_AREA* area = proj_area_create();
    proj_area_set_bbox(area, west, south, east, north);
    const Pj back(proj_create_crs_to_crs_from_pj(ctx.get(), from.get(), to.get(), area, nullptr));
    proj_area_destroy(area);
    EXPECT_TRUE(back) << "no operation back into the source";
    if (!back) return {};
    // Normalised so that coordinates go in and come out with easting or longitude first, whatever
    // axis order the systems declare; the geotransform arithmetic below relies on it.
    const Pj plain(proj_normalize_for_visualization(ctx.get(), back.get()));

    std::vector<double> d;
    for (int r = 0; r < warped.height; ++r) {
        for (int c = 0; c < warped.width; ++c) {
            const float v = warped.at(c, r);
            if (!warped.valid(v)) continue;
            // The half cell moves from the corner to the centre. The rotation terms are not used,
            // so both grids must be unrotated.
            PJ_COORD p = proj_coord(warped.gt[0] + (c + 0.5) * warped.gt[1],
                                    warped.gt[3] + (r + 0.5) * warped.gt[5], 0, 0);
            p = proj_trans(plain.get(), PJ_FWD, p);
            // Source cell indices with cell centres at whole numbers.
            const double x = (p.xy.x - source.gt[0]) / source.gt[1] - 0.5;
            const double y = (p.xy.y - source.gt[3]) / source.gt[5] - 0.5;
            // Floor, not a plain cast, so that -0.3 becomes -1 and is rejected instead of being
            // rounded to column 0. With origin 100 and cell width 10, a point at 127 gives x =
            // 2.2, so x0 = 2 and fx = 0.2.
            const int x0 = static_cast<int>(std::floor(x));
            const int y0 = static_cast<int>(std::floor(y));
            if (!std::isfinite(x) || !std::isfinite(y) || x0 < 0 || y0 < 0 ||
                x0 + 1 >= source.width || y0 + 1 >= source.height) {
                continue;
            }
            const float a = source.at(x0, y0), b = source.at(x0 + 1, y0);
            const float e = source.at(x0, y0 + 1), f = source.at(x0 + 1, y0 + 1);
            // One void neighbour drops the cell, as its no-data number would otherwise be blended
            // into the exact value.
            if (!source.valid(a) || !source.valid(b) || !source.valid(e) || !source.valid(f)) {
                continue;
            }
            const double fx = x - x0, fy = y - y0;
            // Along the row first, then between rows: with a, b, e, f = 10, 20, 30, 40, fx = 0.2
            // and fy = 0.5, the rows give 12 and 32 and the result is 22.
            const double exact = (a * (1 - fx) + b * fx) * (1 - fy) + (e * (1 - fx) + f * fx) * fy;
            d.push_back(std::fabs(v - exact));
        }
    }
    return summarise(std::move(d), 0);
}

Differences OnSameGrid(const fs::path& aPath, const fs::path& bPath) {
    const Grid a = load(aPath);
    const Grid b = load(bPath);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(a.gt[i], b.gt[i], 1e-9 * std::max(1.0, std::fabs(a.gt[i]))) << i;
    // The expectations above have already failed the test; returning here keeps the loop from
    // indexing past the shorter grid.
    if (a.cells.size() != b.cells.size()) return {};
    std::vector<double> d;
    size_t mismatches = 0;
    for (size_t i = 0; i < a.cells.size(); ++i) {
        // Each side is judged by its own no-data value, so the two files may mark voids
        // differently.
        const bool va = a.valid(a.cells[i]);
        const bool vb = b.valid(b.cells[i]);
        if (va != vb) ++mismatches;
        if (va && vb) d.push_back(std::fabs(static_cast<double>(a.cells[i]) - b.cells[i]));
    }
    return summarise(std::move(d), mismatches);
}

bool WarpLikeGdal(const fs::path& sourcePath, const fs::path& likePath,
                  const std::string& resampling, const fs::path& out) {
    const Grid like = load(likePath);
    GDALDatasetH source = GDALOpen(sourcePath.c_str(), GA_ReadOnly);
    if (!source) return false;
    // Seventeen significant digits carry a double through text without loss, so the warp gets
    // exactly the extent of like.
    const std::string number = "%.17g";
    // The warp of the cells' positions: the horizontal parts of both systems, as the program
    // warps them (a compound system would make GDAL plan a 3D operation of its own).
    const std::string sourceWkt = horizontalWkt(GDALGetProjectionRef(source));
    const std::string targetWkt = horizontalWkt(like.wkt);
    CPLStringList args;
    for (const char* a :
         {"-of", "GTiff", "-ot", "Float32", "-dstnodata", "-99999", "-ovr", "NONE", "-r",
          resampling.c_str(), "-s_srs", sourceWkt.c_str(), "-t_srs", targetWkt.c_str(), "-te"}) {
        args.AddString(a);
    }
    // These must directly follow the "-te" that ends the list above, in the order xmin, ymin,
    // xmax, ymax. Together with "-ts" they fix the grid, leaving GDAL no choice of resolution.
    for (const double v : {like.gt[0], like.gt[3] + like.height * like.gt[5],
                           like.gt[0] + like.width * like.gt[1], like.gt[3]}) {
        args.AddString(CPLSPrintf(number.c_str(), v));
    }
    args.AddString("-ts");
    args.AddString(std::to_string(like.width).c_str());
    args.AddString(std::to_string(like.height).c_str());
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(args.List(), nullptr);
    int usageError = FALSE;
    GDALDatasetH warped =
        options ? GDALWarp(out.c_str(), nullptr, 1, &source, options, &usageError) : nullptr;
    GDALWarpAppOptionsFree(options);
    const bool made = warped != nullptr;
    // Closing flushes the new file, so the caller can read it once this returns.
    if (warped) GDALClose(warped);
    GDALClose(source);
    return made;
}

std::string MetadataItem(const fs::path& path, const std::string& name) {
    RegisterRasterDrivers();
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    if (!ds) return {};
    const char* value = GDALGetMetadataItem(ds, name.c_str(), nullptr);
    // Copied before the dataset is closed, because the pointer belongs to the dataset. A file that
    // cannot be opened also yields "".
    std::string out = value ? value : "";
    GDALClose(ds);
    return out;
}

bool ProjGridInstalled(const std::string& name) {
    // PROJ reports a grid it cannot find with an empty file name.
    return proj_grid_info(name.c_str()).filename[0] != '\0';
}

}  // namespace tools_test
