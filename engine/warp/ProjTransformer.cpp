/*
 * Carries output pixels to source pixels in three steps: an affine step into the output system, a
 * PROJ operation run in inverse, and an affine step into source pixels. Two factories differ only
 * in how they make that operation and whether axes must be swapped around it. Both store a maker
 * function, which the pool in Imp calls whenever a thread finds no idle instance. Each transform
 * call borrows one instance for its PROJ step and then returns it, so concurrent calls never share
 * a context.
 */
#include "engine/warp/ProjTransformer.h"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace engine {

namespace {

struct PjFree {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using Pj = std::unique_ptr<PJ, PjFree>;
struct ContextFree {
    void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};
using Context = std::unique_ptr<PJ_CONTEXT, ContextFree>;

// A quiet context of its own.
Context newContext() {
    Context ctx(proj_context_create());
    if (!ctx) throw std::runtime_error("PROJ cannot make a context");
    proj_log_level(ctx.get(), PJ_LOG_NONE);
    return ctx;
}

// A system, or the horizontal part of a compound one; null when PROJ cannot read it.
Pj horizontalSystem(PJ_CONTEXT* ctx, const std::string& wkt) {
    Pj crs(proj_create(ctx, wkt.c_str()));
    // Sub-system 0 of a compound system is its horizontal part. If it cannot be extracted, crs
    // becomes null and the test below returns null too.
    if (crs && proj_get_type(crs.get()) == PJ_TYPE_COMPOUND_CRS) {
        crs.reset(proj_crs_get_sub_crs(ctx, crs.get(), 0));
    }
    if (!crs || !proj_is_crs(crs.get())) return nullptr;
    return crs;
}

// True when the system's first axis points north or south (latitude first, say): GDAL's
// geotransforms always put east first.
bool northFirst(PJ_CONTEXT* ctx, const std::string& wkt) {
    const Pj crs = horizontalSystem(ctx, wkt);
    if (!crs) throw std::runtime_error("PROJ cannot read the system " + wkt);
    const Pj cs(proj_crs_get_coordinate_system(ctx, crs.get()));
    const char* direction = nullptr;
    // A system whose first axis cannot be queried counts as east first, so its coordinates are
    // passed on unswapped.
    if (!cs ||
        !proj_cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, &direction, nullptr, nullptr,
                               nullptr, nullptr) ||
        !direction) {
        return false;
    }
    const std::string d = direction;
    return d == "north" || d == "south" || d == "North" || d == "South";
}

}  // namespace

// The factories fill in the maker, flags and coefficients before the first transform. After that
// only idle changes, which is why the mutex guards that list alone and the rest is read without a
// lock.
struct ProjTransformer::Imp {
    // Makes the operation on a context; null when PROJ cannot.
    std::function<Pj(PJ_CONTEXT*)> make;
    bool outputSwap = false;  // the operation's output side is north first
    bool sourceSwap = false;
    double fromOutput[6];  // output pixel → output system
    double toSource[6];    // source system → source pixel

    struct Instance {
        // Members are destroyed in reverse order, so op goes before the context it was created in.
        // Keep ctx declared first.
        Context ctx;
        Pj op;
    };
    std::mutex mutex;
    std::vector<std::unique_ptr<Instance>> idle;

    std::unique_ptr<Instance> take() {
        {
            // The lock covers only the list. Making an operation is slow and happens after this
            // scope ends, so threads can build their instances at the same time. The pool thus
            // grows to the largest number of instances held at once.
            std::lock_guard<std::mutex> lock(mutex);
            if (!idle.empty()) {
                std::unique_ptr<Instance> i = std::move(idle.back());
                idle.pop_back();
                return i;
            }
        }
        auto i = std::make_unique<Instance>();
        i->ctx = newContext();
        i->op = make(i->ctx.get());
        if (!i->op) throw std::runtime_error("PROJ cannot make the operation");
        // A new instance belongs to the caller and enters the pool only through give; if an
        // exception comes first, it is simply destroyed.
        return i;
    }
    void give(std::unique_ptr<Instance> i) {
        std::lock_guard<std::mutex> lock(mutex);
        idle.push_back(std::move(i));
    }
};

namespace {

std::unique_ptr<ProjTransformer::Imp> newImp(const double sourceGeoTransform[6],
                                             const double outputGeoTransform[6]) {
    auto imp = std::make_unique<ProjTransformer::Imp>();
    for (int i = 0; i < 6; ++i)
        imp->fromOutput[i] = outputGeoTransform[i];
    if (!InvertGeoTransform(sourceGeoTransform, imp->toSource)) {
        throw std::invalid_argument("warp: the source geotransform has no inverse");
    }
    return imp;
}

}  // namespace

ProjTransformer::ProjTransformer(std::unique_ptr<Imp> imp) : imp_(std::move(imp)) {}
ProjTransformer::~ProjTransformer() = default;

std::unique_ptr<ProjTransformer> ProjTransformer::fromOperation(
    const std::string& operation, const std::string& sourceWkt, const std::string& outputWkt,
    const double sourceGeoTransform[6], const double outputGeoTransform[6]) {
    auto imp = newImp(sourceGeoTransform, outputGeoTransform);
    const Context ctx = newContext();
    imp->sourceSwap = northFirst(ctx.get(), sourceWkt);
    imp->outputSwap = northFirst(ctx.get(), outputWkt);
    // The string is captured by value because the maker outlives this call. It may run on several
    // threads at once, so it must only read what it captured.
    imp->make = [operation](PJ_CONTEXT* c) { return Pj(proj_create(c, operation.c_str())); };
    std::unique_ptr<ProjTransformer> t(new ProjTransformer(std::move(imp)));
    // The instance made by this trial goes into the pool, ready for the first transform.
    t->imp_->give(t->imp_->take());  // fails now when PROJ cannot read the operation
    return t;
}

std::unique_ptr<ProjTransformer> ProjTransformer::fromSystems(const std::string& sourceWkt,
                                                              const std::string& outputWkt,
                                                              const double sourceGeoTransform[6],
                                                              const double outputGeoTransform[6],
                                                              int sourceWidth, int sourceHeight) {
    auto imp = newImp(sourceGeoTransform, outputGeoTransform);
    // The source grid's area in its own latitudes and longitudes.
    const double* g = sourceGeoTransform;
    double corners[4][2];
    for (int k = 0; k < 4; ++k) {
        // Bit 0 of k picks the right edge and bit 1 the bottom, so k = 2 is the bottom left
        // corner. All four are needed because a rotated geotransform can put an extreme at any of
        // them.
        const double px = (k & 1) ? sourceWidth : 0.0;
        const double py = (k & 2) ? sourceHeight : 0.0;
        corners[k][0] = g[0] + g[1] * px + g[2] * py;
        corners[k][1] = g[3] + g[4] * px + g[5] * py;
    }
    imp->make = [sourceWkt, outputWkt, corners](PJ_CONTEXT* c) -> Pj {
        const Pj source = horizontalSystem(c, sourceWkt);
        const Pj output = horizontalSystem(c, outputWkt);
        if (!source || !output) return nullptr;
        const Pj geodetic(proj_crs_get_geodetic_crs(c, source.get()));
        const Pj toGeodetic(geodetic ? proj_create_crs_to_crs_from_pj(
                                           c, source.get(), geodetic.get(), nullptr, nullptr)
                                     : nullptr);
        // Normalising puts longitude or easting first on both sides, matching the corners' x, y
        // order and the west, south, east, north order wanted below.
        const Pj toDegrees(toGeodetic ? proj_normalize_for_visualization(c, toGeodetic.get())
                                      : nullptr);
        double west = 0, south = 0, east = 0, north = 0;
        PJ_AREA* area = nullptr;
        if (toDegrees) {
            double xmin = corners[0][0], xmax = xmin, ymin = corners[0][1], ymax = ymin;
            for (const auto& p : corners) {
                xmin = std::min(xmin, p[0]);
                xmax = std::max(xmax, p[0]);
                ymin = std::min(ymin, p[1]);
                ymax = std::max(ymax, p[1]);
            }
            // Each edge is sampled at 21 extra points, since a straight edge in the source system
            // may bulge past its corners in degrees. If this fails, area stays null and PROJ
            // chooses without an area of interest.
            if (proj_trans_bounds(c, toDegrees.get(), PJ_FWD, xmin, ymin, xmax, ymax, &west, &south,
                                  &east, &north, 21)) {
                area = proj_area_create();
                proj_area_set_bbox(area, west, south, east, north);
            }
        }
        const Pj op(proj_create_crs_to_crs_from_pj(c, source.get(), output.get(), area, nullptr));
        // Freed before op is tested, so the failure return does not leak it.
        if (area) proj_area_destroy(area);
        if (!op) return nullptr;
        // The normalised operation takes and gives east first, so this factory leaves both swap
        // flags false.
        return Pj(proj_normalize_for_visualization(c, op.get()));
    };
    std::unique_ptr<ProjTransformer> t(new ProjTransformer(std::move(imp)));
    t->imp_->give(t->imp_->take());
    return t;
}

void ProjTransformer::transform(size_t n, double* x, double* y, uint8_t* ok) const {
    Imp& imp = *imp_;
    const double* g = imp.fromOutput;
    for (size_t i = 0; i < n; ++i) {
        const double px = x[i];
        const double py = y[i];
        x[i] = g[0] + g[1] * px + g[2] * py;
        y[i] = g[3] + g[4] * px + g[5] * py;
    }
    // Swapping the pointers hands PROJ the axes in its own order without moving data. For a
    // latitude-first output system, first is the y array, which holds the latitudes.
    double* first = imp.outputSwap ? y : x;
    double* second = imp.outputSwap ? x : y;
    std::unique_ptr<Imp::Instance> instance = imp.take();
    // Instances are reused, so an error left by an earlier batch is cleared before this one.
    proj_errno_reset(instance->op.get());
    // PJ_INV because the operation is defined from source to output. Both arrays are overwritten
    // in place; the null z and t arrays have count 0.
    proj_trans_generic(instance->op.get(), PJ_INV, first, sizeof(double), n, second, sizeof(double),
                       n, nullptr, 0, 0, nullptr, 0, 0);
    // The last loop needs no PROJ, so the instance is already free for another thread.
    imp.give(std::move(instance));
    const double* t = imp.toSource;
    for (size_t i = 0; i < n; ++i) {
        // The operation's source axes, in the source system's order.
        const double a = first[i];
        const double b = second[i];
        const double sx = imp.sourceSwap ? b : a;
        const double sy = imp.sourceSwap ? a : b;
        // PROJ marks a failed point with HUGE_VAL. Where that is infinity, isfinite already
        // rejects it; the comparison with half of it covers a finite HUGE_VAL. A rejected point
        // still gets x and y written, but they mean nothing.
        ok[i] = std::isfinite(sx) && std::isfinite(sy) && std::fabs(sx) < HUGE_VAL / 2 &&
                std::fabs(sy) < HUGE_VAL / 2;
        x[i] = t[0] + t[1] * sx + t[2] * sy;
        y[i] = t[3] + t[4] * sx + t[5] * sy;
    }
}

}  // namespace engine
