// The GDAL half's choice of the coordinate operation (engine::CoordinateOperationFor), on PROJ's C
// API.
#include <proj.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/crs/CoordinateOperation.h"
#include "engine/crs/SystemCache.h"
#include "engine/gdal/GdalHalfImp.h"

namespace engine {

namespace {

// This thread's PROJ context, quiet: what PROJ cannot do shows in the results.
PJ_CONTEXT* context() {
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

// The system itself, or the horizontal part of a compound one.
Pj horizontalSystem(PJ_CONTEXT* ctx, const std::string& wkt) {
    Pj crs(proj_create(ctx, wkt.c_str()));
    if (crs && proj_get_type(crs.get()) == PJ_TYPE_COMPOUND_CRS) {
        crs.reset(proj_crs_get_sub_crs(ctx, crs.get(), 0));
    }
    if (!crs || !proj_is_crs(crs.get())) return nullptr;
    return crs;
}

// The names of the steps of op that are not conversions, in order.
void collectShifts(PJ_CONTEXT* ctx, const PJ* op, std::string& names) {
    const PJ_TYPE type = proj_get_type(op);
    if (type == PJ_TYPE_CONCATENATED_OPERATION) {
        const int steps = proj_concatoperation_get_step_count(ctx, op);
        for (int i = 0; i < steps; ++i) {
            const Pj step(proj_concatoperation_get_step(ctx, op, i));
            if (step) collectShifts(ctx, step.get(), names);
        }
        return;
    }
    if (type == PJ_TYPE_CONVERSION) return;
    const char* name = proj_get_name(op);
    names += (names.empty() ? "" : " + ") + std::string(name ? name : "unnamed operation");
}

// An area in degrees: west, south, east, north.
using Area = std::array<double, 4>;

// Operations from source to target for the area (west, south, east, north in degrees; null:
// wherever they apply), PROJ's ranking, with the grids as availability says.
PjList operations(PJ_CONTEXT* ctx, const PJ* source, const PJ* target, const double area[4],
                  PROJ_GRID_AVAILABILITY_USE availability) {
    std::unique_ptr<PJ_OPERATION_FACTORY_CONTEXT, FactoryFree> factory(
        proj_create_operation_factory_context(ctx, nullptr));
    if (!factory) return nullptr;
    if (area) {
        proj_operation_factory_context_set_area_of_interest(ctx, factory.get(), area[0], area[1],
                                                            area[2], area[3]);
    }
    proj_operation_factory_context_set_spatial_criterion(
        ctx, factory.get(), PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    proj_operation_factory_context_set_grid_availability_use(ctx, factory.get(), availability);
    return PjList(proj_create_operations(ctx, source, target, factory.get()));
}

// The area of use of op in degrees; +infinity when it has none.
double areaOfUse(PJ_CONTEXT* ctx, const PJ* op) {
    double west = 0, south = 0, east = 0, north = 0;
    if (!proj_get_area_of_use(ctx, op, &west, &south, &east, &north, nullptr) || west < -180.0) {
        return std::numeric_limits<double>::infinity();
    }
    const double across = east >= west ? east - west : east + 360.0 - west;
    return across * (north - south);
}

// The areas of use of a list's operations (an operation without one: the whole world).
void collectAreas(PJ_CONTEXT* ctx, const PJ_OBJ_LIST* list, std::vector<Area>& areas) {
    for (int i = 0, n = list ? proj_list_get_count(list) : 0; i < n; ++i) {
        const Pj op(proj_list_get(ctx, list, i));
        Area a = {-180.0, -90.0, 180.0, 90.0};
        if (op) proj_get_area_of_use(ctx, op.get(), &a[0], &a[1], &a[2], &a[3], nullptr);
        areas.push_back(a);
    }
}

// Fills the better datum shift: among the operations PROJ knows when every grid it lists were
// installed, the more accurate ones whose grids are missing here. The areas of use of those
// operations go to areas.
void findBetter(PJ_CONTEXT* ctx, const PJ* source, const PJ* target, const double area[4],
                CoordinateOperation& out, std::vector<Area>& areas) {
    const PjList all =
        operations(ctx, source, target, area, PROJ_GRID_AVAILABILITY_KNOWN_AVAILABLE);
    if (!all) return;
    collectAreas(ctx, all.get(), areas);
    double smallest = std::numeric_limits<double>::infinity();
    Pj best;
    for (int i = 0, n = proj_list_get_count(all.get()); i < n; ++i) {
        Pj op(proj_list_get(ctx, all.get(), i));
        if (!op || proj_coordoperation_is_instantiable(ctx, op.get())) continue;
        const double accuracy = proj_coordoperation_get_accuracy(ctx, op.get());
        if (accuracy < 0.0 || (out.accuracy >= 0.0 && accuracy >= out.accuracy)) continue;
        const double size = areaOfUse(ctx, op.get());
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
    if (out.missingGrids.empty()) return;
    collectShifts(ctx, best.get(), out.betterShift);
    out.betterAccuracy = proj_coordoperation_get_accuracy(ctx, best.get());
    const char* directory = proj_context_get_user_writable_directory(ctx, false);
    if (directory) out.gridDirectory = directory;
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
             const double bounds[4], uint32_t width, uint32_t height, CoordinateOperation& out) {
    const Pj plain(proj_normalize_for_visualization(ctx, op));
    if (!plain) return;
    double f[4];
    if (!proj_trans_bounds(ctx, plain.get(), PJ_FWD, bounds[0], bounds[1], bounds[2], bounds[3],
                           &f[0], &f[1], &f[2], &f[3], 21)) {
        return;
    }
    const double cx = gt[0] + gt[1] * width / 2.0;
    const double cy = gt[3] + gt[5] * height / 2.0;
    PJ_COORD points[3] = {proj_coord(cx, cy, 0, 0), proj_coord(cx + gt[1], cy, 0, 0),
                          proj_coord(cx, cy + gt[5], 0, 0)};
    if (proj_trans_array(plain.get(), PJ_FWD, 3, points) != 0) return;
    const auto apart = [](const PJ_COORD& a, const PJ_COORD& b) {
        return std::hypot(a.xy.x - b.xy.x, a.xy.y - b.xy.y);
    };
    const double cellX = apart(points[0], points[1]);
    const double cellY = apart(points[0], points[2]);
    if (!std::isfinite(cellX) || !std::isfinite(cellY)) return;
    std::copy(f, f + 4, out.footprint);
    out.cellX = cellX;
    out.cellY = cellY;
    out.sourceUnit = unitOf(ctx, source);
    out.targetUnit = unitOf(ctx, target);
}

// What PROJ lists for a pair of systems, worked out once in the process: every operation it
// knows between them wherever they apply (no area of interest), with the grids installed and
// with every grid it lists, each with its area of use, and the usable ones as text. Plain text
// and numbers, so that every thread reads them: the listing searches PROJ's database, whose one
// connection the process's threads share, and 15 threads each listing a pair for themselves
// queued there a quarter of a second.
struct PairLists {
    std::vector<std::string> usable;     // PROJJSON of each usable operation, PROJ's ranking
    std::vector<std::string> pipelines;  // the PROJ string of each, "" where it has none
    std::vector<Area> usableAreas;
    std::vector<Area> knownAreas;
};

std::string jsonOf(PJ_CONTEXT* ctx, const PJ* object) {
    const char* text = object ? proj_as_projjson(ctx, object, nullptr) : nullptr;
    return text ? text : "";
}

PairLists listPair(PJ_CONTEXT* ctx, const PJ* source, const PJ* target) {
    PairLists lists;
    const PjList usable = operations(ctx, source, target, nullptr,
                                     PROJ_GRID_AVAILABILITY_DISCARD_OPERATION_IF_MISSING_GRID);
    const PjList known =
        operations(ctx, source, target, nullptr, PROJ_GRID_AVAILABILITY_KNOWN_AVAILABLE);
    collectAreas(ctx, usable.get(), lists.usableAreas);
    collectAreas(ctx, known.get(), lists.knownAreas);
    for (int i = 0, n = usable ? proj_list_get_count(usable.get()) : 0; i < n; ++i) {
        const Pj op(proj_list_get(ctx, usable.get(), i));
        const char* pipeline =
            op ? proj_as_proj_string(ctx, op.get(), PJ_PROJ_5, nullptr) : nullptr;
        lists.usable.push_back(jsonOf(ctx, op.get()));
        lists.pipelines.emplace_back(pipeline ? pipeline : "");
    }
    return lists;
}

// The source's conversion to its own latitudes and longitudes, as PROJJSON ("" when it has
// none); worked out once in the process.
std::string toDegreesText(PJ_CONTEXT* ctx, const std::string& sourceWkt, const PJ* source) {
    static SystemCacheOf<std::string> texts;
    return texts.resolve(sourceWkt, [ctx, source] {
        const Pj geodetic(proj_crs_get_geodetic_crs(ctx, source));
        const Pj toGeodetic(
            geodetic ? proj_create_crs_to_crs_from_pj(ctx, source, geodetic.get(), nullptr, nullptr)
                     : nullptr);
        const Pj plain(toGeodetic ? proj_normalize_for_visualization(ctx, toGeodetic.get())
                                  : nullptr);
        return jsonOf(ctx, plain.get());
    });
}

// What a thread keeps of one pair of systems: the systems and the source's conversion to
// degrees in its own context; once a second grid of the pair comes, the pair's lists and the
// usable operations it has made from them.
struct Pair {
    std::string key;
    Pj source;
    Pj target;
    Pj toDegrees;
    bool listed = false;
    PairLists lists;
    std::map<size_t, Pj> usable;

    // The pair's lists, worked out on first need.
    const PairLists& listsFor(PJ_CONTEXT* ctx) {
        if (!listed && source && target) {
            static SystemCacheOf<PairLists> cache;
            lists = cache.resolve(
                key, [this, ctx] { return listPair(ctx, source.get(), target.get()); });
            listed = true;
        }
        return lists;
    }
    // The i-th usable operation of the lists in ctx; null when its text cannot be read back.
    const PJ* usableOperation(PJ_CONTEXT* ctx, size_t i) {
        Pj& op = usable[i];
        if (!op && i < lists.usable.size() && !lists.usable[i].empty()) {
            op.reset(proj_create(ctx, lists.usable[i].c_str()));
        }
        return op.get();
    }
};

Pair& pairFor(PJ_CONTEXT* ctx, const std::string& sourceWkt, const std::string& targetWkt) {
    static thread_local std::map<std::string, std::unique_ptr<Pair>> pairs;
    const std::string key = sourceWkt + '\0' + targetWkt;
    std::unique_ptr<Pair>& pair = pairs[key];
    if (pair) return *pair;
    pair = std::make_unique<Pair>();
    pair->key = key;
    pair->source = horizontalSystem(ctx, sourceWkt);
    pair->target = horizontalSystem(ctx, targetWkt);
    if (!pair->source || !pair->target) return *pair;
    const std::string toDegrees = toDegreesText(ctx, sourceWkt, pair->source.get());
    if (!toDegrees.empty()) pair->toDegrees.reset(proj_create(ctx, toDegrees.c_str()));
    return *pair;
}

// True the first time the process asks for the pair of key: a grid alone has no class to share.
bool firstOfPair(const std::string& key) {
    static std::mutex mutex;
    static std::set<std::string> met;
    std::lock_guard<std::mutex> lock(mutex);
    return met.insert(key).second;
}

// A grid's bounds in its system (its grids are north up) and its area in the source's own
// latitudes and longitudes (a conversion: no datum is crossed); false when they cannot be had.
bool gridArea(PJ_CONTEXT* ctx, const Pair& pair, const double gt[6], uint32_t width,
              uint32_t height, double bounds[4], Area& area) {
    if (!pair.source || !pair.target || !pair.toDegrees || width == 0 || height == 0) return false;
    bounds[0] = std::min(gt[0], gt[0] + gt[1] * width);
    bounds[1] = std::min(gt[3], gt[3] + gt[5] * height);
    bounds[2] = std::max(gt[0], gt[0] + gt[1] * width);
    bounds[3] = std::max(gt[3], gt[3] + gt[5] * height);
    return proj_trans_bounds(ctx, pair.toDegrees.get(), PJ_FWD, bounds[0], bounds[1], bounds[2],
                             bounds[3], &area[0], &area[1], &area[2], &area[3], 21) != 0;
}

// The choice as PROJ makes it for the grid's area: the first it ranks there among the
// operations that run with the grids installed, and the better shift. The areas of use of every
// operation PROJ listed for the area go to listed.
CoordinateOperation chooseForArea(PJ_CONTEXT* ctx, const Pair& pair, const double gt[6],
                                  uint32_t width, uint32_t height, std::vector<Area>& listed) {
    CoordinateOperation out;
    double bounds[4];
    Area area;
    if (!gridArea(ctx, pair, gt, width, height, bounds, area)) return out;
    const PJ* source = pair.source.get();
    const PJ* target = pair.target.get();
    const PjList usable = operations(ctx, source, target, area.data(),
                                     PROJ_GRID_AVAILABILITY_DISCARD_OPERATION_IF_MISSING_GRID);
    collectAreas(ctx, usable.get(), listed);
    Pj chosen;
    for (int i = 0, n = usable ? proj_list_get_count(usable.get()) : 0; i < n && !chosen; ++i) {
        Pj op(proj_list_get(ctx, usable.get(), i));
        if (op && proj_coordoperation_is_instantiable(ctx, op.get())) chosen = std::move(op);
    }
    if (!chosen) return out;
    const char* pipeline = proj_as_proj_string(ctx, chosen.get(), PJ_PROJ_5, nullptr);
    if (!pipeline) pipeline = proj_as_wkt(ctx, chosen.get(), PJ_WKT2_2019, nullptr);
    if (!pipeline) return out;
    out.pipeline = pipeline;
    collectShifts(ctx, chosen.get(), out.datumShift);
    out.accuracy = proj_coordoperation_get_accuracy(ctx, chosen.get());
    if (out.changesDatum()) findBetter(ctx, source, target, area.data(), out, listed);
    measure(ctx, chosen.get(), source, target, gt, bounds, width, height, out);
    return out;
}

// How an area of use lies against the grid's area: 'c' holding it whole, 'd' apart from it,
// 'p' overlapping it in part (or across the antimeridian, which is not looked into).
char relation(const Area& use, const Area& grid) {
    if (use[0] > use[2] || grid[0] > grid[2]) return 'p';
    if (use[2] < grid[0] || use[0] > grid[2] || use[3] < grid[1] || use[1] > grid[3]) return 'd';
    if (use[0] <= grid[0] && use[1] <= grid[1] && use[2] >= grid[2] && use[3] >= grid[3]) {
        return 'c';
    }
    return 'p';
}

// A choice made for one grid, kept for the grids its operations lie the same way against.
struct AreaChoice {
    CoordinateOperation operation;
    std::vector<Area> listed;  // the areas of use of what PROJ listed for that grid
};

// PROJ ranks the operations of a pair for an area by how each operation's area of use meets it
// (and by what does not depend on the area). Grids whose areas every known operation of the
// pair either holds whole or misses, the same for each, therefore get the same operations in
// the same order, and the same choice: it is worked out (its database search, tens of
// milliseconds between NAD27 and NAD83) once per such class of grids in the process, not once
// per grid. A grid some operation covers only in part, or whose choice is not among the pair's
// known operations, is chosen for its own area.
CoordinateOperation choose(const std::string& sourceWkt, const std::string& targetWkt,
                           const double gt[6], uint32_t width, uint32_t height) {
    PJ_CONTEXT* ctx = context();
    Pair& pair = pairFor(ctx, sourceWkt, targetWkt);
    double bounds[4];
    Area area;
    std::vector<Area> listed;
    if (!gridArea(ctx, pair, gt, width, height, bounds, area)) return CoordinateOperation();
    // The first grid of a pair is chosen for its own area; listing the pair's operations
    // wherever they apply pays only from the second on (a single import would spend as long on
    // the lists as on its whole warp).
    if (firstOfPair(pair.key)) return chooseForArea(ctx, pair, gt, width, height, listed);
    const PairLists& lists = pair.listsFor(ctx);
    std::string key = sourceWkt + '\0' + targetWkt + '\0';
    for (const std::vector<Area>* areas : {&lists.usableAreas, &lists.knownAreas}) {
        for (const Area& use : *areas) {
            const char r = relation(use, area);
            if (r == 'p') return chooseForArea(ctx, pair, gt, width, height, listed);
            key += r;
        }
        key += '|';
    }
    static SystemCacheOf<AreaChoice> choices;
    const AreaChoice choice = choices.resolve(key, [&] {
        AreaChoice made;
        made.operation = chooseForArea(ctx, pair, gt, width, height, made.listed);
        return made;
    });
    // What PROJ listed for the first grid of the class holds this one whole too, and the choice
    // is one of the pair's operations, which measures this grid.
    for (const Area& use : choice.listed) {
        if (relation(use, area) != 'c') return chooseForArea(ctx, pair, gt, width, height, listed);
    }
    CoordinateOperation out = choice.operation;
    if (out.pipeline.empty()) return out;
    for (size_t i = 0; i < lists.pipelines.size(); ++i) {
        if (out.pipeline != lists.pipelines[i]) continue;
        const PJ* op = pair.usableOperation(ctx, i);
        if (!op) break;
        std::fill(out.footprint, out.footprint + 4, 0.0);
        out.cellX = out.cellY = 0.0;
        out.sourceUnit.clear();
        out.targetUnit.clear();
        measure(ctx, op, pair.source.get(), pair.target.get(), gt, bounds, width, height, out);
        return out;
    }
    return chooseForArea(ctx, pair, gt, width, height, listed);
}

}  // namespace

bool hasOperation(const std::string& sourceWkt, const std::string& targetWkt) {
    PJ_CONTEXT* ctx = context();
    const Pair& pair = pairFor(ctx, sourceWkt, targetWkt);
    if (!pair.source || !pair.target) return false;
    const PjList usable = operations(ctx, pair.source.get(), pair.target.get(), nullptr,
                                     PROJ_GRID_AVAILABILITY_DISCARD_OPERATION_IF_MISSING_GRID);
    return usable && proj_list_get_count(usable.get()) > 0;
}

CoordinateOperation coordinateOperationForArea(const std::string& sourceWkt,
                                               const std::string& targetWkt,
                                               const double geoTransform[6], uint32_t width,
                                               uint32_t height) {
    PJ_CONTEXT* ctx = context();
    std::vector<Area> listed;
    return chooseForArea(ctx, pairFor(ctx, sourceWkt, targetWkt), geoTransform, width, height,
                         listed);
}

CoordinateOperation GdalHalfImp::coordinateOperation(const std::string& sourceWkt,
                                                     const std::string& targetWkt,
                                                     const double geoTransform[6], uint32_t width,
                                                     uint32_t height) const {
    std::string key = sourceWkt;
    key += '\0';
    key += targetWkt;
    key += '\0';
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "%.17g %.17g %.17g %.17g %.17g %.17g %u %u",
                  geoTransform[0], geoTransform[1], geoTransform[2], geoTransform[3],
                  geoTransform[4], geoTransform[5], width, height);
    key += numbers;
    static SystemCacheOf<CoordinateOperation> cache;
    return cache.resolve(key,
                         [&] { return choose(sourceWkt, targetWkt, geoTransform, width, height); });
}

}  // namespace engine
