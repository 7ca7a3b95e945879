/*
 * Picks the PROJ operation that takes a raster grid from one coordinate system to another and puts
 * the choice into words. ZlCoordinateOperationFor builds a key from both systems and the grid's
 * placement and asks a process-wide cache, with choose as the source of a new answer. choose
 * reduces both systems to their horizontal part, finds the grid's area in degrees, takes the first
 * operation PROJ can run here, looks for a more accurate one that lacks grids, and measures the
 * result. A step that fails leaves its fields untouched, and the text methods build their messages
 * from the filled ones.
 */
#include "host/ZlCoordinateOperation.h"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

#include "host/gdal/ZlSystemCache.h"

namespace {

// This thread's PROJ context, quiet: what PROJ cannot do shows in the results.
PJ_CONTEXT* context() {
    // A PROJ context must not be used by two threads at once, so each thread makes its own on
    // first use and destroys it when it ends. PROJ objects made with it must stay on that thread.
    struct Holder {
        PJ_CONTEXT* ctx = proj_context_create();
        Holder() { proj_log_level(ctx, PJ_LOG_NONE); }
        ~Holder() { proj_context_destroy(ctx); }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;
    };
    static thread_local Holder holder;
    return holder.ctx;
}

struct PjFree {
    void operator()(PJ* pj) const { proj_destroy(pj); }
};
using Pj = std::unique_ptr<PJ, PjFree>;
struct ListFree {
    void operator()(PJ_OBJ_LIST* list) const { proj_list_destroy(list); }
};
using PjList = std::unique_ptr<PJ_OBJ_LIST, ListFree>;
struct FactoryFree {
    void operator()(PJ_OPERATION_FACTORY_CONTEXT* factory) const {
        proj_operation_factory_context_destroy(factory);
    }
};

// Four significant digits, so 0.05 stays "0.05" and 12.3456 becomes "12.35".
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}

// The system itself, or the horizontal part of a compound one.
Pj horizontalSystem(PJ_CONTEXT* ctx, const std::string& wkt) {
    Pj crs(proj_create(ctx, wkt.c_str()));
    if (crs && proj_get_type(crs.get()) == PJ_TYPE_COMPOUND_CRS) {
        // Part 0 of a compound system is the horizontal one. The argument is evaluated before
        // reset frees the compound, so the old object is still alive while it is read.
        crs.reset(proj_crs_get_sub_crs(ctx, crs.get(), 0));
    }
    // proj_create also accepts pipelines, datums and other objects, which parse well but are no
    // coordinate system.
    if (!crs || !proj_is_crs(crs.get())) return nullptr;
    return crs;
}

// The names of the steps of op that are not conversions, in order.
void collectShifts(PJ_CONTEXT* ctx, const PJ* op, std::string& names) {
    const PJ_TYPE type = proj_get_type(op);
    if (type == PJ_TYPE_CONCATENATED_OPERATION) {
        const int steps = proj_concatoperation_get_step_count(ctx, op);
        // A step may itself be concatenated, so the recursion flattens the nesting while keeping
        // the order.
        for (int i = 0; i < steps; ++i) {
            const Pj step(proj_concatoperation_get_step(ctx, op, i));
            if (step) collectShifts(ctx, step.get(), names);
        }
        return;
    }
    // A conversion, such as a map projection, stays on its datum. An operation made of conversions
    // alone therefore leaves names empty.
    if (type == PJ_TYPE_CONVERSION) return;
    const char* name = proj_get_name(op);
    names += (names.empty() ? "" : " + ") + std::string(name ? name : "unnamed operation");
}

// Operations from source to target for the area (west, south, east, north in degrees),
// PROJ's ranking, with the grids as availability says.
PjList operations(PJ_CONTEXT* ctx, const PJ* source, const PJ* target, const double area[4],
                  PROJ_GRID_AVAILABILITY_USE availability) {
    std::unique_ptr<PJ_OPERATION_FACTORY_CONTEXT, FactoryFree> factory(
        proj_create_operation_factory_context(ctx, nullptr));
    if (!factory) return nullptr;
    proj_operation_factory_context_set_area_of_interest(ctx, factory.get(), area[0], area[1],
                                                        area[2], area[3]);
    // Operations that cover just part of the area are kept too; PROJ's default criterion wants the
    // whole area contained.
    proj_operation_factory_context_set_spatial_criterion(
        ctx, factory.get(), PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    proj_operation_factory_context_set_grid_availability_use(ctx, factory.get(), availability);
    return PjList(proj_create_operations(ctx, source, target, factory.get()));
}

// The area of use of op in degrees; +infinity when it has none.
double areaOfUse(PJ_CONTEXT* ctx, const PJ* op) {
    double west = 0, south = 0, east = 0, north = 0;
    // PROJ reports -1000 for bounds it does not know, which the test on west catches.
    if (!proj_get_area_of_use(ctx, op, &west, &south, &east, &north, nullptr) || west < -180.0) {
        return std::numeric_limits<double>::infinity();
    }
    // An area across the antimeridian has east below west: from 170 to -170 gives -170 + 360 - 170
    // = 20 degrees. The product with the height is in square degrees, good for comparing sizes but
    // no true surface.
    const double across = east >= west ? east - west : east + 360.0 - west;
    return across * (north - south);
}

// Fills the better datum shift: among the operations PROJ knows when every grid it lists were
// installed, the more accurate ones whose grids are missing here.
void findBetter(PJ_CONTEXT* ctx, const PJ* source, const PJ* target, const double area[4],
                ZlCoordinateOperation& out) {
    const PjList all =
        operations(ctx, source, target, area, PROJ_GRID_AVAILABILITY_KNOWN_AVAILABLE);
    if (!all) return;
    double smallest = std::numeric_limits<double>::infinity();
    Pj best;
    for (int i = 0, n = proj_list_get_count(all.get()); i < n; ++i) {
        Pj op(proj_list_get(ctx, all.get(), i));
        // What can be instantiated already runs with the grids at hand, so it has nothing to
        // install.
        if (!op || proj_coordoperation_is_instantiable(ctx, op.get())) continue;
        const double accuracy = proj_coordoperation_get_accuracy(ctx, op.get());
        // A negative accuracy means unknown and is never taken as better. With 1 m in use, a
        // candidate of 1 m or 2 m is dropped and one of 0.1 m stays; when the accuracy in use is
        // unknown, any known one qualifies.
        if (accuracy < 0.0 || (out.accuracy >= 0.0 && accuracy >= out.accuracy)) continue;
        const double size = areaOfUse(ctx, op.get());
        // Among the more accurate candidates the smallest area of use wins, not the best accuracy,
        // as it is the most local. On a tie the earlier one in PROJ's ranking stays, and the first
        // is taken even if its area is infinite.
        if (!best || size < smallest) {
            smallest = size;
            best = std::move(op);
        }
    }
    if (!best) return;
    for (int g = 0, n = proj_coordoperation_get_grid_used_count(ctx, best.get()); g < n; ++g) {
        const char* shortName = nullptr;
        int available = 0;
        if (proj_coordoperation_get_grid_used(ctx, best.get(), g, &shortName, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, &available) &&
            !available && shortName && *shortName) {
            out.missingGrids.emplace_back(shortName);
        }
    }
    // Without the name of a missing grid there is nothing to tell the user to install, so the
    // better shift stays unset.
    if (out.missingGrids.empty()) return;
    collectShifts(ctx, best.get(), out.betterShift);
    out.betterAccuracy = proj_coordoperation_get_accuracy(ctx, best.get());
}

// The unit of a system's first axis; "" when PROJ does not say.
std::string unitOf(PJ_CONTEXT* ctx, const PJ* crs) {
    const Pj cs(proj_crs_get_coordinate_system(ctx, crs));
    const char* unit = nullptr;
    if (!cs || !proj_cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, nullptr, nullptr, &unit,
                                      nullptr, nullptr)) {
        return {};
    }
    return unit ? unit : "";
}

// Fills the footprint, the cell size and the units through op (in the target's x, y order).
void measure(PJ_CONTEXT* ctx, const PJ* op, const PJ* source, const PJ* target, const double gt[6],
             const double bounds[4], uint32_t width, uint32_t height, ZlCoordinateOperation& out) {
    // Puts easting or longitude first whatever axis order the systems define, which matches the x,
    // y order of the geotransform.
    const Pj plain(proj_normalize_for_visualization(ctx, op));
    if (!plain) return;
    double f[4];
    // Straight edges can become curves that bulge past the transformed corners, so 21 extra points
    // along each edge are transformed as well.
    if (!proj_trans_bounds(ctx, plain.get(), PJ_FWD, bounds[0], bounds[1], bounds[2], bounds[3],
                           &f[0], &f[1], &f[2], &f[3], 21)) {
        return;
    }
    const double cx = gt[0] + gt[1] * width / 2.0;
    const double cy = gt[3] + gt[5] * height / 2.0;
    // The grid's centre and its neighbours one cell across and one cell down; their distances
    // after the transformation give the cell size. With gt[0] = 500000, gt[1] = 10 and width 100,
    // cx is 500500 and the neighbour lies at 500510.
    PJ_COORD points[3] = {proj_coord(cx, cy, 0, 0), proj_coord(cx + gt[1], cy, 0, 0),
                          proj_coord(cx, cy + gt[5], 0, 0)};
    if (proj_trans_array(plain.get(), PJ_FWD, 3, points) != 0) return;
    const auto apart = [](const PJ_COORD& a, const PJ_COORD& b) {
        return std::hypot(a.xy.x - b.xy.x, a.xy.y - b.xy.y);
    };
    const double cellX = apart(points[0], points[1]);
    const double cellY = apart(points[0], points[2]);
    // PROJ marks a point it cannot transform with infinity. The output is written below this
    // check, so it gets all the measures or none.
    if (!std::isfinite(cellX) || !std::isfinite(cellY)) return;
    std::copy(f, f + 4, out.footprint);
    out.cellX = cellX;
    out.cellY = cellY;
    out.sourceUnit = unitOf(ctx, source);
    out.targetUnit = unitOf(ctx, target);
}

ZlCoordinateOperation choose(const std::string& sourceWkt, const std::string& targetWkt,
                             const double gt[6], uint32_t width, uint32_t height) {
    ZlCoordinateOperation out;
    PJ_CONTEXT* ctx = context();
    const Pj source = horizontalSystem(ctx, sourceWkt);
    const Pj target = horizontalSystem(ctx, targetWkt);
    if (!source || !target || width == 0 || height == 0) return out;

    // The grid's bounds in the source system (its grids are north up), and its area in the source's
    // own latitudes and longitudes (a conversion: no datum is crossed).
    const double bounds[4] = {
        std::min(gt[0], gt[0] + gt[1] * width), std::min(gt[3], gt[3] + gt[5] * height),
        std::max(gt[0], gt[0] + gt[1] * width), std::max(gt[3], gt[3] + gt[5] * height)};
    // The area of interest must be in degrees, while the bounds are in the source's own unit,
    // perhaps metres.
    const Pj geodetic(proj_crs_get_geodetic_crs(ctx, source.get()));
    const Pj toGeodetic(geodetic ? proj_create_crs_to_crs_from_pj(ctx, source.get(), geodetic.get(),
                                                                  nullptr, nullptr)
                                 : nullptr);
    const Pj toDegrees(toGeodetic ? proj_normalize_for_visualization(ctx, toGeodetic.get())
                                  : nullptr);
    double area[4];
    if (!toDegrees ||
        !proj_trans_bounds(ctx, toDegrees.get(), PJ_FWD, bounds[0], bounds[1], bounds[2], bounds[3],
                           &area[0], &area[1], &area[2], &area[3], 21)) {
        return out;
    }

    const PjList usable = operations(ctx, source.get(), target.get(), area,
                                     PROJ_GRID_AVAILABILITY_DISCARD_OPERATION_IF_MISSING_GRID);
    Pj chosen;
    for (int i = 0, n = usable ? proj_list_get_count(usable.get()) : 0; i < n && !chosen; ++i) {
        Pj op(proj_list_get(ctx, usable.get(), i));
        // The list is in PROJ's order of preference, so the first operation that can be
        // instantiated is the one to use.
        if (op && proj_coordoperation_is_instantiable(ctx, op.get())) chosen = std::move(op);
    }
    if (!chosen) return out;
    // Some operations have no PROJ string form; WKT then stands in. The text belongs to the PJ
    // object and is copied into out while chosen is alive.
    const char* pipeline = proj_as_proj_string(ctx, chosen.get(), PJ_PROJ_5, nullptr);
    if (!pipeline) pipeline = proj_as_wkt(ctx, chosen.get(), PJ_WKT2_2019, nullptr);
    if (!pipeline) return out;
    out.pipeline = pipeline;
    collectShifts(ctx, chosen.get(), out.datumShift);
    out.accuracy = proj_coordoperation_get_accuracy(ctx, chosen.get());
    // Needs the accuracy set just above, since candidates are compared with it.
    if (out.changesDatum()) findBetter(ctx, source.get(), target.get(), area, out);
    measure(ctx, chosen.get(), source.get(), target.get(), gt, bounds, width, height, out);
    return out;
}

}  // namespace

std::string ZlCoordinateOperation::text() const {
    if (!changesDatum()) return {};
    return datumShift + ", " + (accuracy >= 0.0 ? number(accuracy) + " m" : "accuracy unknown");
}

std::string ZlCoordinateOperation::ballparkRefusal() const {
    if (!isBallpark()) return {};
    return "PROJ knows no datum shift of known accuracy between these systems here: its "
           "ballpark, \"" +
           datumShift +
           "\", takes the latitudes and longitudes of one datum as those of the other, which puts "
           "the cells tens to hundreds of metres off";
}

std::string ZlCoordinateOperation::gridNote() const {
    if (missingGrids.empty()) return {};
    std::string grids;
    std::string files;
    for (size_t i = 0; i < missingGrids.size(); ++i) {
        // Joins the names as "a", "a and b" or "a, b and c".
        grids += (i == 0 ? "" : i + 1 == missingGrids.size() ? " and " : ", ") + missingGrids[i];
        files += " --file " + missingGrids[i];
    }
    // The false asks for the path alone, without creating the directory.
    const char* directory = proj_context_get_user_writable_directory(context(), false);
    const bool one = missingGrids.size() == 1;
    return "a more accurate datum shift, " + betterShift + ", " + number(betterAccuracy) +
           " m, needs the grid" + (one ? " " : "s ") + grids + ", not installed: download " +
           (one ? "it" : "them") + " from https://cdn.proj.org/ into " +
           (directory && *directory ? std::string(directory) + " or " : std::string()) +
           "a directory on PROJ_DATA, or run projsync" + files;
}

ZlCoordinateOperation ZlCoordinateOperationFor(const std::string& sourceWkt,
                                               const std::string& targetWkt,
                                               const double geoTransform[6], uint32_t width,
                                               uint32_t height) {
    std::string key = sourceWkt;
    // The zero bytes keep the two definitions apart, so that text moved from the end of one to the
    // start of the other gives another key.
    key += '\0';
    key += targetWkt;
    key += '\0';
    char numbers[160];
    // Seventeen significant digits tell any two finite doubles apart; fewer could merge grids
    // whose placement differs slightly.
    std::snprintf(numbers, sizeof numbers, "%.17g %.17g %.17g %.17g %.17g %.17g %u %u",
                  geoTransform[0], geoTransform[1], geoTransform[2], geoTransform[3],
                  geoTransform[4], geoTransform[5], width, height);
    key += numbers;
    static T_SystemCache<ZlCoordinateOperation> cache;
    // The lambda holds references to the arguments, so it is valid only during this call.
    return cache.resolve(key,
                         [&] { return choose(sourceWkt, targetWkt, geoTransform, width, height); });
}
