/*
 * Plans how many elevation grids fit onto one lattice and then drives the writing of the combined
 * grid. Construction tries planQuickly() first and, where that declines, planGenerally(); both
 * fill the same MosaicPlan and leave the geometry to LayOutMosaic(). The accessors read from that
 * plan, and write() consumes it once: warpMembers() turns members off the lattice into grids that
 * fit their windows, and WriteMosaic() receives these together with the untouched members. Member
 * order matters throughout, since a member's index ties together its entry, its operation and its
 * window.
 */
#include "engine/mosaic/Mosaic.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "base/ProcessTerminatedException.h"
#include "base/StopFlag.h"
#include "base/TaskText.h"
#include "base/ZlWriteFileException.h"
#include "engine/TaskTexts.h"
#include "engine/cog/WorkerPool.h"
#include "engine/crs/CoordinateOperation.h"
#include "engine/grid/RawGrid.h"
#include "engine/mosaic/MosaicLayout.h"
#include "engine/mosaic/MosaicWriting.h"
#include "engine/services/GdalHalf.h"
#include "engine/services/Systems.h"

namespace engine {

// The vectors members, operations and layout.windows run in parallel: index i is the same member
// in each. systemCount keeps its 1 on the quick path, which accepts only members whose system
// texts are equal.
struct MosaicPlan {
    std::vector<Mosaic::Member> members;
    ImportOptions options;
    std::string crsWkt;
    std::string crsName;
    size_t systemCount = 1;
    // How each member outside the mosaic's system is carried into it (no pipeline for one in
    // it), and where each falls.
    std::vector<CoordinateOperation> operations;
    MosaicLayout layout;
    // Set by write() before any work is done, so a stopped or failed attempt uses up the mosaic as
    // well.
    bool written = false;
    double validPercent = 0.0;
};

namespace {

// Threads joined when they go.
class Threads {
public:
    Threads() = default;
    // Needed when start() throws after some threads are running: destroying a std::thread that is
    // still joinable would terminate the process.
    ~Threads() {
        for (std::thread& t : threads_) {
            if (t.joinable()) t.join();
        }
    }
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;
    void start(std::function<void()> work) { threads_.emplace_back(std::move(work)); }
    void join() {
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
    }

private:
    std::vector<std::thread> threads_;
};

PlacedGrid placed(const Mosaic::Member& m) {
    PlacedGrid grid;
    grid.cells = m.cells;
    std::copy(m.geoTransform, m.geoTransform + 6, grid.geoTransform);
    grid.system = m.crsWkt;
    return grid;
}

// The engine's own plan when no member needs GDAL: no target system, every member on one
// registry system (or all on none), all of them on one lattice. False otherwise: the general
// plan compares the systems by their meaning and warps the members off the lattice.
bool planQuickly(MosaicPlan& plan) {
    const std::vector<Mosaic::Member>& members = plan.members;
    if (members.empty() || plan.options.target.reprojects()) return false;
    const std::string& system = members.front().crsWkt;
    // Only the "EPSG:" form or no system at all qualifies; members that share one WKT definition
    // still go through the general plan.
    if (!system.empty() && system.compare(0, 5, "EPSG:") != 0) return false;
    // Equal texts are enough to prove one system, but different texts may still mean the same one,
    // so a mismatch only hands the question on and is no error.
    for (const Mosaic::Member& m : members) {
        if (m.crsWkt != system) return false;
    }
    const size_t n = members.size();
    std::vector<MosaicBounds> footprints(n);
    for (size_t i = 0; i < n; ++i) {
        const Mosaic::Member& m = members[i];
        footprints[i] = MosaicBoundsOf(m.geoTransform, m.cells->width(), m.cells->height());
    }
    // Every member is declared native, so the zero suggested cells are never read: the lattice
    // takes its cell size from a member or from the target resolution.
    MosaicLayout layout = LayOutMosaic(members, std::vector<bool>(n, true), footprints,
                                       std::vector<double>(n, 0.0), plan.options.target);
    // The layout is still a local here, so declining leaves the plan's system, operations and
    // layout unfilled for the general plan.
    if (layout.resampledCount() > 0) return false;
    plan.crsWkt = system;
    plan.crsName = system.empty() ? std::string() : SystemDisplayName(system);
    plan.operations.assign(n, CoordinateOperation());
    plan.layout = std::move(layout);
    return true;
}

// The plan of any mosaic: systems told apart by their meaning, the members outside the
// mosaic's system carried into it.
void planGenerally(MosaicPlan& plan, const std::atomic<bool>* stop) {
    const std::vector<Mosaic::Member>& members = plan.members;
    const size_t n = members.size();
    // With no member the list of systems would stay empty, and the choice of the largest one below
    // would index past its end.
    if (n == 0) throw ZlReprojectionImpossibleException("a mosaic needs at least one grid");
    const GdalHalf& half = GdalHalf::get();

    // The members' systems, each distinct one once, with the cells it holds.
    struct System {
        std::string wkt;
        uint64_t cells = 0;
    };
    std::vector<System> systems;
    std::vector<size_t> systemOf(n);
    for (size_t i = 0; i < n; ++i) {
        const Mosaic::Member& m = members[i];
        // Past this check, known is false only for a member without a system, so sameSystem() is
        // never asked about an empty definition.
        const bool known = !m.crsWkt.empty() && half.readableSystem(m.crsWkt);
        if (!m.crsWkt.empty() && !known) {
            throw MosaicMemberError(i, "its coordinate system cannot be read");
        }
        size_t s = 0;
        // Identical text is tried first, which spares a comparison by meaning. A member without a
        // system joins only others without one. If nothing matches, s ends at systems.size() and a
        // new entry is added, whose text then stands for all members that join it later.
        for (; s < systems.size(); ++s) {
            if (systems[s].wkt == m.crsWkt) break;
            if (known && !systems[s].wkt.empty() && half.sameSystem(systems[s].wkt, m.crsWkt))
                break;
        }
        if (s == systems.size()) systems.push_back(System{m.crsWkt, 0});
        // Widened before multiplying: a grid of 100000 x 100000 has 10000000000 cells, more than
        // 32 bits hold.
        systems[s].cells += uint64_t{m.cells->width()} * m.cells->height();
        systemOf[i] = s;
    }
    plan.systemCount = systems.size();

    // The mosaic's system, and which members are in it.
    std::vector<bool> native(n, false);
    if (plan.options.target.reprojects()) {
        plan.crsWkt = half.usableDefinition(plan.options.target.system.definition());
        if (plan.crsWkt.empty()) {
            throw ZlReprojectionImpossibleException("the target coordinate system is unusable");
        }
        // The target is compared with each member's group entry, not with its own text. A member
        // without a system is never native here, so the check further down rejects it.
        for (size_t i = 0; i < n; ++i) {
            const System& s = systems[systemOf[i]];
            native[i] = !s.wkt.empty() && half.sameSystem(s.wkt, plan.crsWkt);
        }
    } else {
        size_t chosen = 0;
        for (size_t s = 1; s < systems.size(); ++s) {
            // The strict comparison keeps the earlier system on a tie. Members without a system
            // compete as a group too: with 500 cells against 400 in a real system, the mosaic has
            // no system and the check below rejects the others.
            if (systems[s].cells > systems[chosen].cells) chosen = s;
        }
        plan.crsWkt = systems[chosen].wkt;
        for (size_t i = 0; i < n; ++i)
            native[i] = systemOf[i] == chosen;
    }
    plan.crsName = plan.crsWkt.empty() ? std::string() : SystemDisplayName(plan.crsWkt);
    // Runs before any operation is looked up, so both definitions given to
    // CoordinateOperationFor() are non-empty.
    for (size_t i = 0; i < n; ++i) {
        if (native[i]) continue;
        if (plan.crsWkt.empty()) {
            throw MosaicMemberError(i, "it has a coordinate system and the others have none");
        }
        if (members[i].crsWkt.empty()) {
            throw MosaicMemberError(i,
                                    "it has no coordinate system to bring it into " + plan.crsName);
        }
    }

    // The operations and footprints in the mosaic's system, and the lattice.
    plan.operations.assign(n, CoordinateOperation());
    std::vector<MosaicBounds> footprints(n);
    std::vector<double> suggestedCell(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        // Looked at once per member, since measuring one can take long. The exception leaves the
        // constructor, so no half-planned Mosaic exists.
        if (stop && stop->load()) throw ProcessTerminatedException();
        const Mosaic::Member& m = members[i];
        if (native[i]) {
            footprints[i] = MosaicBoundsOf(m.geoTransform, m.cells->width(), m.cells->height());
            continue;
        }
        CoordinateOperation& operation = plan.operations[i];
        operation = CoordinateOperationFor(m.crsWkt, plan.crsWkt, m.geoTransform, m.cells->width(),
                                           m.cells->height());
        if (operation.pipeline.empty()) {
            throw MosaicMemberError(i, "PROJ knows no operation into " + plan.crsName);
        }
        try {
            // The refusal is translated so that the caller learns which member it was and, through
            // the ballpark flag, that allowing ballpark shifts would let it pass this check.
            RequireKnownAccuracy(operation, plan.options.warp.allowBallpark);
        } catch (const BallparkRefused& e) {
            throw MosaicMemberError(i, e.what(), true);
        }
        double bounds[4];
        try {
            half.warpedFootprint(placed(m), plan.crsWkt, plan.crsName, operation.pipeline, bounds,
                                 suggestedCell[i]);
        } catch (const std::runtime_error& e) {
            throw MosaicMemberError(i, e.what());
        }
        // The four bounds are in the order west, south, east, north, as MosaicBounds declares its
        // fields.
        footprints[i] = MosaicBounds{bounds[0], bounds[1], bounds[2], bounds[3]};
    }
    plan.layout = LayOutMosaic(members, native, footprints, suggestedCell, plan.options.target);
}

// Each warped member's window, warped once on threads of its own into a grid in directory:
// the members as the mosaic places them, each on the lattice. False when the stop flag ended
// the warping; progress rises to progressTo meanwhile with the rows warped. The stop flag is
// looked at between the warps' strips and within each (GdalHalf::warpOnto).
bool warpMembers(const MosaicPlan& plan, const std::string& directory,
                 std::vector<std::unique_ptr<RawGrid>>& warped,
                 std::vector<Mosaic::Member>& onLattice, std::atomic<double>* progress,
                 double progressTo, base::StopFlag* stop) {
    const auto stopped = [stop] { return base::StopRequested(stop); };
    const MosaicLayout& layout = plan.layout;
    const size_t n = plan.members.size();
    std::vector<size_t> toWarp;
    for (size_t i = 0; i < n; ++i) {
        if (layout.windows[i].resampled) toWarp.push_back(i);
    }
    warped.clear();
    // Stays parallel to the members; the entries of those placed cell for cell remain null.
    warped.resize(n);
    uint64_t totalRows = 0;
    for (size_t i : toWarp) {
        const MosaicWindow& w = layout.windows[i];
        // The grids are all made here, before any thread starts, so totalRows is final when the
        // first progress is computed and the workers only fill grids that exist.
        warped[i] = std::make_unique<RawGrid>(directory, static_cast<uint32_t>(w.columns),
                                              static_cast<uint32_t>(w.rows));
        totalRows += static_cast<uint64_t>(w.rows);
    }

    // Hands out positions in toWarp. The atomic increment gives each position to one worker, so no
    // two of them write the same grid.
    std::atomic<size_t> next{0};
    std::atomic<uint64_t> rowsDone{0};
    std::mutex mutex;
    std::exception_ptr failure;
    // Lets one member's failure end the other warps early. The lock is needed because another
    // worker may be storing the exception at that moment.
    const auto stoppedOrFailed = [&] {
        if (stopped()) return true;
        std::lock_guard<std::mutex> lock(mutex);
        return failure != nullptr;
    };
    const GdalHalf& half = GdalHalf::get();
    const auto work = [&] {
        try {
            for (size_t k = next++; k < toWarp.size() && !stoppedOrFailed(); k = next++) {
                const size_t i = toWarp[k];
                const MosaicWindow& w = layout.windows[i];
                // The window's upper-left corner on the ground. With the mosaic's west at 500000,
                // cells of 30 and column 3, west is 500090; rows count southwards, hence the
                // subtraction for north.
                const double west = layout.geoTransform[0] + w.column * layout.cellX;
                const double north = layout.geoTransform[3] - w.row * layout.cellY;
                uint32_t counted = 0;  // of the member's rows, those in rowsDone
                const WarpWatch watch = [&](uint32_t written, double underWay) {
                    // The watch is given the member's running total, so only the increase is
                    // added: calls with 100 and then 250 add 100 and 150. The sum includes the
                    // rows of the other workers.
                    const uint64_t done = rowsDone += written - counted;
                    counted = written;
                    if (progress) {
                        progress->store(progressTo * std::min((done + underWay) / totalRows, 1.0));
                    }
                    return !stoppedOrFailed();
                };
                try {
                    if (!half.warpOnto(placed(plan.members[i]), plan.crsWkt, plan.crsName,
                                       plan.operations[i].pipeline, plan.options.warp.resampling,
                                       west, north, layout.cellX, layout.cellY,
                                       plan.options.encoding.noData, *warped[i], watch)) {
                        // Leaves without recording anything; whether a stop or another worker's
                        // failure was the cause is settled after the join.
                        return;
                    }
                } catch (const std::runtime_error& e) {
                    throw MosaicMemberError(i, e.what());
                }
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            // An exception leaving a thread's function would terminate the process, so it is kept
            // for the calling thread. Only the first is kept.
            if (!failure) failure = std::current_exception();
        }
    };
    {
        // The calling thread works too, so one thread fewer is started: 8 members and 4 configured
        // threads mean 3 started here.
        const size_t count = std::min<size_t>(toWarp.size(), WorkerPool::configuredThreads());
        Threads threads;
        for (size_t t = 1; t < count; ++t)
            threads.start(work);
        work();
        // After this no worker runs, so failure can be read below without the lock. A failure is
        // reported even if a stop was requested as well.
        threads.join();
    }
    if (failure) std::rethrow_exception(failure);
    if (stopped()) return false;
    // Only the cells pointer of a warped member is replaced. Its geoTransform still describes the
    // original grid, so the place of the warped cells is given by the layout's window alone. The
    // pointers borrow from warped, which has to outlive onLattice's use.
    onLattice = plan.members;
    for (size_t i : toWarp)
        onLattice[i].cells = warped[i].get();
    return true;
}

}  // namespace

Mosaic::Mosaic(std::vector<Member> members, const ImportOptions& options,
               const std::atomic<bool>* stop, Planner planner)
    : plan_(std::make_unique<MosaicPlan>()) {
    // The members are moved in first because both planners read them from the plan.
    plan_->members = std::move(members);
    plan_->options = options;
    if (planner == Planner::General || !planQuickly(*plan_)) planGenerally(*plan_, stop);
}

// Defined here because unique_ptr needs the complete MosaicPlan to delete it, and the header only
// declares that type.
Mosaic::~Mosaic() = default;

const std::string& Mosaic::crsName() const {
    return plan_->crsName;
}

const double* Mosaic::geoTransform() const {
    return plan_->layout.geoTransform;
}

size_t Mosaic::systemCount() const {
    return plan_->systemCount;
}

size_t Mosaic::resampledCount() const {
    return plan_->layout.resampledCount();
}

uint32_t Mosaic::width() const {
    return plan_->layout.width;
}

uint32_t Mosaic::height() const {
    return plan_->layout.height;
}

uint64_t Mosaic::resampledCells() const {
    return plan_->layout.resampledCells();
}

bool Mosaic::cellSizesDiffer() const {
    return plan_->layout.cellSizesDiffer;
}

// Operations count as the same when their texts are equal, and the first one stands for the rest.
// Members carried by A, B, A give A with 2 and B with 1.
std::vector<std::pair<CoordinateOperation, size_t>> Mosaic::datumShifts() const {
    std::vector<std::pair<CoordinateOperation, size_t>> shifts;
    for (const CoordinateOperation& operation : plan_->operations) {
        if (!operation.changesDatum()) continue;
        auto same = std::find_if(shifts.begin(), shifts.end(), [&operation](const auto& s) {
            return s.first.text() == operation.text();
        });
        if (same == shifts.end()) {
            shifts.emplace_back(operation, 1);
        } else {
            ++same->second;
        }
    }
    return shifts;
}

// Stays 0 until write() has passed the plan to WriteMosaic().
double Mosaic::validPercent() const {
    return plan_->validPercent;
}

bool Mosaic::write(const std::string& path, const GridMetadata& metadata,
                   base::TaskText* description, std::atomic<double>* progress,
                   base::StopFlag* stop) {
    MosaicPlan& plan = *plan_;
    if (plan.written) throw ZlWriteFileException(path, "the mosaic was written already");
    plan.written = true;
    if (description) description->set(kTaskMosaicking);
    if (progress) progress->store(0.0);

    // The warped members wait beside the output, as the members do.
    const double warpShare = plan.layout.resampledCount() > 0 ? 50.0 : 0.0;
    // Owns the warped grids until this function returns, because onLattice points into them while
    // WriteMosaic() reads. On a stop or an exception they are destroyed on the way out.
    std::vector<std::unique_ptr<RawGrid>> warped;
    std::vector<Member> onLattice;
    // Warping takes the first 50 of the progress and WriteMosaic() is told that share; without
    // warped members it is told 0.
    if (warpShare > 0.0) {
        if (!warpMembers(plan, std::filesystem::path(path).parent_path().string(), warped,
                         onLattice, progress, warpShare, stop)) {
            return false;
        }
    } else {
        onLattice = plan.members;
    }
    std::string shifts;
    // Two distinct shifts A and B give "A; B"; without any, the text stays empty.
    for (const auto& [operation, count] : datumShifts()) {
        shifts += (shifts.empty() ? "" : "; ") + operation.text();
    }
    // plan.validPercent is assigned nowhere else, so validPercent() reports what this call leaves
    // in it.
    return WriteMosaic(path, plan.layout, onLattice, plan.crsWkt, plan.crsName, metadata, shifts,
                       plan.options.encoding, description, progress, stop, plan.validPercent,
                       warpShare);
}

}  // namespace engine
