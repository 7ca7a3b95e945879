// The GDAL half's mosaic (ZlMosaic): planning across systems and lattices, and the members
// warped onto the lattice.
#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "host/CoorSysDisplayName.h"
#include "host/ReprojectionNet.h"
#include "host/TaskTexts.h"
#include "host/ZlCoordinateOperation.h"
#include "host/ZlGeoTiffConventions.h"
#include "host/ZlGridRules.h"
#include "host/ZlRawGrid.h"
#include "host/ZlTaskText.h"
#include "host/ZlWrittenFiles.h"
#include "host/base/ProcessTerminatedException.h"
#include "host/base/ZlGridMetadata.h"
#include "host/base/ZlStopFlag.h"
#include "host/base/ZlWriteFileException.h"
#include "host/cog/ZlCogWriter.h"
#include "host/cog/ZlTiling.h"
#include "host/cog/ZlWorkerPool.h"
#include "host/gdal/ZlGdal.h"
#include "host/gdal/ZlGdalHalf.h"
#include "host/products/ZlMosaic.h"
#include "host/products/ZlMosaicLayout.h"
#include "host/products/ZlMosaicPlan.h"
#include "host/products/ZlMosaicWriting.h"

namespace {

using zl_gdal::Dataset;
using zl_gdal::numberText;

// The no-data value of the members' grids and of the mosaic: the host's own.
constexpr double kNoData = ZlGridRules::kNoData;
// Virtual files of one mosaic under a directory of /vsimem of its own; removed with it.
class VirtualFiles {
public:
    // The counter is shared by the whole process, so two mosaics at work at once never write the
    // same name: both may have an "m0.vrt", each under its own number.
    VirtualFiles() {
        static std::atomic<unsigned long> next{0};
        directory_ = "/vsimem/zlmosaic-" + std::to_string(next++) + "/";
    }

    // Writes text as the file name; returns its path.
    const std::string& put(const std::string& name, const std::string& text) {
        // Held by files_ before it is checked, so the path is still there for the error text.
        const zl_gdal::VirtualFile& file = files_.emplace_back(directory_ + name, text);
        if (!file.made()) {
            throw ZlReprojectionImpossibleException("cannot make the virtual file " + file.path());
        }
        if (!file.written()) {
            throw ZlReprojectionImpossibleException("cannot write the virtual file " + file.path());
        }
        // The reference holds for as long as this object does, however many files are put after
        // it.
        return file.path();
    }

private:
    std::string directory_;
    std::deque<zl_gdal::VirtualFile> files_;  // a deque: its elements never move
};

}  // namespace

// planMosaic sets members and options, then plan() works out the rest; write() may run once after
// that. operations and layout.windows run parallel to members, so one index serves all three.
struct GdalMosaic : ZlMosaicImp {
    std::vector<ZlMosaic::Member> members;
    ZlMosaic::Options options;
    std::string crsWkt;
    std::string crsName;
    // Members without a system count together as one system.
    size_t systemCount = 0;
    // How each member outside the mosaic's system is carried into it (no pipeline for one in
    // it), and where each falls.
    std::vector<ZlCoordinateOperation> operations;
    ZlMosaicLayout layout;
    // Set as write() begins, so a write that was stopped or failed also uses the mosaic up.
    bool written = false;
    double validPercent = 0.0;

    // These answers only read what plan() settled, and planMosaic runs plan() before it hands the
    // object out.
    const std::string& planCrsName() const override { return crsName; }
    const double* planGeoTransform() const override { return layout.geoTransform; }
    size_t planSystemCount() const override { return systemCount; }
    size_t planResampledCount() const override { return layout.resampledCount(); }
    uint32_t planWidth() const override { return layout.width; }
    uint32_t planHeight() const override { return layout.height; }
    uint64_t planResampledCells() const override { return layout.resampledCells(); }
    bool planCellSizesDiffer() const override { return layout.cellSizesDiffer; }
    std::vector<std::pair<ZlCoordinateOperation, size_t>> planDatumShifts() const override;
    double writtenValidPercent() const override { return validPercent; }
    bool write(const std::string& path, const ZlGridMetadata& metadata, ZlTaskText* description,
               std::atomic<double>* progress, ZlStopFlag* stop) override;

    // stop, when set, is polled member by member: ProcessTerminatedException.
    void plan(const std::atomic<bool>* stop);
    // GDALOpen takes this text itself in place of a file name; warpPlans puts it in a virtual file
    // first because the warped dataset has to name its source.
    std::string memberVrt(size_t i) const {
        const ZlMosaic::Member& m = members[i];
        return m.cells->vrtText(m.geoTransform, true, kNoData, m.crsWkt);
    }
    // GDAL's footprint and cell size of member i warped into the mosaic's system.
    ZlMosaicBounds suggestedFootprint(size_t i, double& cellSize) const;
    // The warp of each member outside the lattice onto its window (the text of its warped
    // virtual dataset, over the member's grid in files; "" for a member on it) into plans;
    // false once stop turns true.
    bool warpPlans(VirtualFiles& files, ZlStopFlag* stop, std::vector<std::string>& plans) const;
    // Each warped member's window, warped once on the worker threads into a grid of its own
    // in directory: the members as the mosaic places them, each on the lattice. Null when the
    // stop flag ended the warping; progress rises to progressTo meanwhile.
    std::unique_ptr<std::vector<ZlMosaic::Member>> warpMembers(
        const std::string& directory, std::vector<std::unique_ptr<ZlRawGrid>>& warped,
        std::atomic<double>* progress, double progressTo, ZlStopFlag* stop) const;
};

// Needs crsWkt and operations[i] set beforehand. The extent is worked out with the same operation
// the warp later gets as -ct, so the window laid out from it fits the cells that are warped into
// it.
ZlMosaicBounds GdalMosaic::suggestedFootprint(size_t i, double& cellSize) const {
    zl_gdal::ErrorTrap trap;
    Dataset source(GDALOpen(memberVrt(i).c_str(), GA_ReadOnly));
    if (!source) {
        throw ZlMosaicMemberError(i, "its grid cannot be read: " + trap.text());
    }
    CPLStringList transformerOptions;
    transformerOptions.SetNameValue("DST_SRS", crsWkt.c_str());
    transformerOptions.SetNameValue("COORDINATE_OPERATION", operations[i].pipeline.c_str());
    // With no destination dataset the transformer gives coordinates in the mosaic's system, not
    // cells of some output grid, which is what GDAL needs to suggest one.
    void* transformer = GDALCreateGenImgProjTransformer2(static_cast<GDALDatasetH>(source.get()),
                                                         nullptr, transformerOptions.List());
    if (!transformer) {
        throw ZlMosaicMemberError(i, "no transformation into " + crsName + ": " + trap.text());
    }
    double gt[6];
    int columns = 0;
    int rows = 0;
    double extent[4];
    const CPLErr err =
        GDALSuggestedWarpOutput2(static_cast<GDALDatasetH>(source.get()), GDALGenImgProjTransform,
                                 transformer, gt, &columns, &rows, extent, 0);
    // Freed before the result is looked at, so the throw below does not leak it.
    GDALDestroyGenImgProjTransformer(transformer);
    if (err != CE_None || columns < 1 || rows < 1) {
        throw ZlMosaicMemberError(i, "it cannot be mapped into " + crsName + ": " + trap.text());
    }
    // GDAL suggests square cells here, so the width alone is the size.
    cellSize = gt[1];
    ZlMosaicBounds b;
    // GDAL gives the extent as least x, least y, greatest x, greatest y.
    b.west = extent[0];
    b.south = extent[1];
    b.east = extent[2];
    b.north = extent[3];
    return b;
}

// Works in three steps, each needing the one before: group the members by system, settle the
// mosaic's system, then find each member's operation and footprint and lay out the lattice. A
// problem with one member is thrown with its index, so that the caller can tell which grid it was.
void GdalMosaic::plan(const std::atomic<bool>* stop) {
    zl_gdal::ErrorTrap trap;
    const size_t n = members.size();
    if (n == 0) throw ZlReprojectionImpossibleException("a mosaic needs at least one grid");

    // The members' systems, each distinct one once, with the cells it holds.
    struct System {
        std::string wkt;
        OGRSpatialReference srs;
        uint64_t cells = 0;
    };
    std::vector<System> systems;
    std::vector<size_t> systemOf(n);
    for (size_t i = 0; i < n; ++i) {
        const ZlMosaic::Member& m = members[i];
        OGRSpatialReference memberSrs;
        // No system at all is allowed at this point, and is judged once the mosaic's system is
        // settled; text that is there but cannot be read is refused at once.
        const bool known = !m.crsWkt.empty() && zl_gdal::fromWkt(m.crsWkt, memberSrs);
        if (!m.crsWkt.empty() && !known) {
            throw ZlMosaicMemberError(i, "its coordinate system cannot be read");
        }
        size_t s = 0;
        for (; s < systems.size(); ++s) {
            // Equal text settles most easily and is the only way two members without a system
            // meet. The comparison after it joins systems that are the same but written
            // differently.
            if (systems[s].wkt == m.crsWkt) break;
            if (known && !systems[s].wkt.empty() && zl_gdal::sameSystem(systems[s].srs, memberSrs))
                break;
        }
        if (s == systems.size()) {
            // The first member's text speaks for its whole group, and becomes the mosaic's own if
            // the group is chosen.
            systems.push_back(System{m.crsWkt, memberSrs, 0});
        }
        // Widened before multiplying: a grid of 100000 by 100000 cells has 10 billion, more than
        // 32 bits hold.
        systems[s].cells += uint64_t{m.cells->width()} * m.cells->height();
        systemOf[i] = s;
    }
    systemCount = systems.size();

    // The mosaic's system, and which members are in it.
    OGRSpatialReference srs;
    std::vector<bool> native(n, false);
    if (!options.targetWkt.empty()) {
        if (!zl_gdal::fromWkt(options.targetWkt, srs) || !zl_gdal::isUsable(srs)) {
            throw ZlReprojectionImpossibleException("the target coordinate system is unusable");
        }
        crsWkt = zl_gdal::definitionOf(srs);
        for (size_t i = 0; i < n; ++i) {
            const System& s = systems[systemOf[i]];
            // A member without a system is not taken to be in the target's; the check further down
            // refuses it.
            native[i] = !s.wkt.empty() && zl_gdal::sameSystem(s.srs, srs);
        }
    } else {
        // The system holding the most cells wins, which leaves the fewest cells to resample. On a
        // tie the earlier one stays: with 5, 9 and 9 million cells the second is chosen.
        size_t chosen = 0;
        for (size_t s = 1; s < systems.size(); ++s) {
            if (systems[s].cells > systems[chosen].cells) chosen = s;
        }
        crsWkt = systems[chosen].wkt;
        srs = systems[chosen].srs;
        for (size_t i = 0; i < n; ++i)
            native[i] = systemOf[i] == chosen;
    }
    crsName = crsWkt.empty() ? std::string() : CoorSysDisplayName(crsWkt);
    // Mixing members with and without a system is refused in either direction, since no operation
    // can be found for such a pair. When none has a system and no target is given, all are native
    // and the mosaic has none either.
    for (size_t i = 0; i < n; ++i) {
        if (native[i]) continue;
        if (crsWkt.empty()) {
            throw ZlMosaicMemberError(i, "it has a coordinate system and the others have none");
        }
        if (members[i].crsWkt.empty()) {
            throw ZlMosaicMemberError(i, "it has no coordinate system to bring it into " + crsName);
        }
    }

    // The operations and footprints in the mosaic's system, and the lattice.
    operations.assign(n, ZlCoordinateOperation());
    std::vector<ZlMosaicBounds> footprints(n);
    // Stays 0 for a native member, whose own geotransform gives its cell size.
    std::vector<double> suggestedCell(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        if (stop && stop->load()) throw ProcessTerminatedException();
        const ZlMosaic::Member& m = members[i];
        if (native[i]) {
            // Already in the mosaic's system, so the bounds follow from the geotransform and size,
            // without GDAL.
            footprints[i] = ZlMosaicBoundsOf(m.geoTransform, m.cells->width(), m.cells->height());
            continue;
        }
        // A reference into operations, because suggestedFootprint reads the pipeline from there.
        ZlCoordinateOperation& operation = operations[i];
        operation = ZlCoordinateOperationFor(m.crsWkt, crsWkt, m.geoTransform, m.cells->width(),
                                             m.cells->height());
        if (operation.pipeline.empty()) {
            throw ZlMosaicMemberError(i, "PROJ knows no operation into " + crsName);
        }
        // A ballpark operation moves coordinates without a proper datum shift, so it is used only
        // when the options accept that.
        if (operation.isBallpark() && !options.allowBallpark) {
            throw ZlMosaicMemberError(i, operation.ballparkRefusal(), true);
        }
        footprints[i] = suggestedFootprint(i, suggestedCell[i]);
    }
    // The lattice depends on all the footprints together, so it can be laid out only after the
    // loop.
    layout = ZlLayOutMosaic(members, native, footprints, suggestedCell, options);
}

// Plans only: no cell is warped until someone reads the datasets these texts describe. The texts
// name their sources in files, so files has to outlive every dataset opened from them.
bool GdalMosaic::warpPlans(VirtualFiles& files, ZlStopFlag* stop,
                           std::vector<std::string>& plans) const {
    zl_gdal::ErrorTrap trap;
    const char* algorithm = ReprojectionNet::ResamplingName(options.resampling);
    if (!algorithm) {
        throw ZlReprojectionImpossibleException("unknown resampling method " +
                                                std::to_string(options.resampling));
    }
    // The empty text stays for members already on the lattice.
    plans.assign(members.size(), std::string());
    for (size_t i = 0; i < members.size(); ++i) {
        const ZlMosaicWindow& p = layout.windows[i];
        if (!p.resampled) continue;
        if (ZlStopRequested(stop)) return false;
        // The member warped onto its window of the lattice, as gdalwarp would.
        const std::string& source = files.put("m" + std::to_string(i) + ".vrt", memberVrt(i));
        Dataset grid(GDALOpen(source.c_str(), GA_ReadOnly));
        if (!grid) throw ZlMosaicMemberError(i, "its grid cannot be read: " + trap.text());
        const double cellX = layout.cellX;
        const double cellY = layout.cellY;
        // Rows count downwards from the north edge and cellY is positive. With an origin of
        // (500000, 4100000), cells of 10, column 30 and row 20, the window's corner is (500300,
        // 4099800); 100 rows put its south edge at 4098800.
        const double west = layout.geoTransform[0] + p.column * cellX;
        const double north = layout.geoTransform[3] - p.row * cellY;
        // Both the extent (-te: west, south, east, north) and the size in cells (-ts) are given,
        // so GDAL chooses neither and the result falls exactly on the lattice. The same no-data
        // value is used for source and output.
        const zl_gdal::WarpOptions warpOptions = zl_gdal::newWarpOptions(
            crsWkt, algorithm, &kNoData, kNoData,
            {"-te", numberText(west), numberText(north - p.rows * cellY),
             numberText(west + p.columns * cellX), numberText(north), "-ts",
             std::to_string(p.columns), std::to_string(p.rows), "-ct", operations[i].pipeline});
        if (!warpOptions) throw ZlMosaicMemberError(i, "its warp cannot start: " + trap.text());
        zl_gdal::WarpPlan plan;
        if (!zl_gdal::planWarp(grid.get(), warpOptions, plan)) {
            throw ZlMosaicMemberError(i, "no transformation into " + crsName + ": " + trap.text());
        }
        plans[i] = std::move(plan.vrt);
    }
    return true;
}

namespace {

// Threads joined when they go.
class Threads {
public:
    Threads() = default;
    // Matters when an exception passes between start and join: destroying a std::thread that is
    // still joinable ends the process, and the work uses locals of the function being left.
    ~Threads() {
        for (std::thread& t : threads_) {
            if (t.joinable()) t.join();
        }
    }
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;
    void start(std::function<void()> work) { threads_.emplace_back(std::move(work)); }
    // Clearing leaves the destructor nothing to join.
    void join() {
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
    }

private:
    std::vector<std::thread> threads_;
};

}  // namespace

// Members are shared out among the threads, one whole member to a thread at a time. The returned
// list points into warped, so the caller must keep warped for as long as it uses the list. Null
// means stopped; any failure is thrown.
std::unique_ptr<std::vector<ZlMosaic::Member>> GdalMosaic::warpMembers(
    const std::string& directory, std::vector<std::unique_ptr<ZlRawGrid>>& warped,
    std::atomic<double>* progress, double progressTo, ZlStopFlag* stop) const {
    const auto stopped = [stop] { return ZlStopRequested(stop); };
    const size_t n = members.size();
    // Declared before the threads start and gone only after they are joined, as the datasets they
    // open read their sources from it.
    VirtualFiles files;
    std::vector<std::string> plans;
    if (!warpPlans(files, stop, plans)) return nullptr;
    std::vector<size_t> toWarp;
    for (size_t i = 0; i < n; ++i) {
        if (layout.windows[i].resampled) toWarp.push_back(i);
    }
    warped.clear();
    // Parallel to members: the entry stays null for a member already on the lattice.
    warped.resize(n);
    uint64_t totalRows = 0;
    for (size_t i : toWarp) {
        const ZlMosaicWindow& p = layout.windows[i];
        warped[i] = std::make_unique<ZlRawGrid>(directory, static_cast<uint32_t>(p.columns),
                                                static_cast<uint32_t>(p.rows));
        // Progress is counted in rows over all the warped members. With none to warp this stays 0,
        // but then nothing divides by it.
        totalRows += static_cast<uint64_t>(p.rows);
    }

    // Each warped dataset warps its blocks as they are read, whoever reads them: read once,
    // in strips of whole rows of its blocks, the member's cells are those the mosaic's bands
    // would have read from it. Between strips, and within each through GDAL's progress
    // callback, the stop flag is looked at, and the progress rises with the rows warped.
    std::atomic<size_t> next{0};
    std::atomic<uint64_t> rowsDone{0};
    std::mutex mutex;
    // The first failure of any thread, guarded by mutex while they run.
    std::exception_ptr failure;
    // What GDAL's progress callback of one strip sees: whether to go on, and where the
    // progress stands with the strip's share done.
    struct Watch {
        const std::function<bool()>* stopped;
        std::function<void(double)> advance;  // the strip's fraction done
    };
    // Takes the mutex, so it must not be called by code that holds it. One thread's failure makes
    // the others give up at their next look.
    const std::function<bool()> stoppedOrFailed = [&] {
        if (stopped()) return true;
        std::lock_guard<std::mutex> lock(mutex);
        return failure != nullptr;
    };
    // Runs on the calling thread too. Nothing may be thrown out of it, since an exception leaving
    // a std::thread ends the process; failures are kept for warpMembers to throw again.
    const auto work = [&] {
        try {
            zl_gdal::ErrorTrap trap;
            std::vector<float> cells;
            // next++ claims a member for this thread alone. One claimed just as the stop is seen
            // stays unwarped, which does no harm as the whole result is then dropped.
            for (size_t k = next++; k < toWarp.size() && !stoppedOrFailed(); k = next++) {
                const size_t i = toWarp[k];
                const ZlMosaicWindow& p = layout.windows[i];
                // Opened by the thread that reads it, as a GDAL dataset must not be used by two
                // threads at once.
                Dataset dataset(GDALOpen(plans[i].c_str(), GA_ReadOnly));
                if (!dataset) {
                    throw ZlMosaicMemberError(
                        i, "no transformation into " + crsName + ": " + trap.text());
                }
                GDALRasterBandH band =
                    GDALGetRasterBand(static_cast<GDALDatasetH>(dataset.get()), 1);
                int blockWidth = 0;
                int blockHeight = 0;
                GDALGetBlockSize(band, &blockWidth, &blockHeight);
                const int columns = static_cast<int>(p.columns);
                const int rows = static_cast<int>(p.rows);
                // Strips of whole rows of blocks, of about kStripCells cells.
                constexpr int64_t kStripCells = int64_t{4} << 20;
                // At least 1, as it divides below.
                const int unit = std::max(blockHeight, 1);
                // Rounded down to whole blocks so that no block is cut by two strips and warped
                // twice. For 10000 columns and blocks 128 high, 4194304 / 10000 is 419 rows, or 3
                // blocks: 384 rows. At 100000 columns that gives 0, raised to one block of 128.
                // The upper limit is never below unit, as std::clamp requires.
                const int strip = static_cast<int>(std::clamp<int64_t>(
                    kStripCells / std::max(columns, 1) / unit * unit, unit, std::max(rows, unit)));
                cells.resize(static_cast<size_t>(columns) * static_cast<size_t>(strip));
                Watch watch{&stoppedOrFailed, nullptr};
                GDALRasterIOExtraArg extra;
                INIT_RASTERIO_EXTRA_ARG(extra);
                // GDAL wants a plain C function, so the lambda captures nothing and reaches its
                // state through pProgressData. Returning FALSE makes the read under way fail.
                extra.pfnProgress = [](double complete, const char*, void* data) -> int {
                    const Watch& w = *static_cast<Watch*>(data);
                    if (w.advance) w.advance(complete);
                    return (*w.stopped)() ? FALSE : TRUE;
                };
                extra.pProgressData = &watch;
                for (int row = 0; row < rows; row += strip) {
                    if (stoppedOrFailed()) return;
                    const int count = std::min(strip, rows - row);
                    // Replaced for each strip, as count is smaller for the last one.
                    watch.advance = [&, count](double complete) {
                        if (!progress) return;
                        // The finished strips of all threads plus the done part of this one. With
                        // 500 of 2000 rows finished and a strip of 400 half done, that is 700
                        // rows, or 17.5 when progressTo is 50.
                        const double done = static_cast<double>(rowsDone.load()) + complete * count;
                        progress->store(progressTo * std::min(done / totalRows, 1.0));
                    };
                    if (GDALRasterIOEx(band, GF_Read, 0, row, columns, count, cells.data(), columns,
                                       count, GDT_Float32, 0, 0, &extra) != CE_None) {
                        // A read broken off by the callback also returns an error; this tells it
                        // from a real failure.
                        if (stoppedOrFailed()) return;
                        throw ZlReprojectionImpossibleException(
                            "the mosaic's rows cannot be read: " + trap.text());
                    }
                    warped[i]->writeRows(static_cast<uint32_t>(row), static_cast<uint32_t>(count),
                                         cells.data());
                    // The atomic addition returns the new total, so this thread's own rows are
                    // counted in what it reports.
                    const uint64_t done = rowsDone += static_cast<uint64_t>(count);
                    if (progress)
                        progress->store(progressTo * static_cast<double>(done) / totalRows);
                }
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            // Later failures are dropped in favour of the first.
            if (!failure) failure = std::current_exception();
        }
    };
    {
        // No more threads than members, as one member is not split. The calling thread is one of
        // them, hence the loop from 1: for 3 members and 8 configured threads, two are started.
        // With nothing to warp, work() returns at once.
        const size_t count = std::min<size_t>(toWarp.size(), ZlWorkerPool::configuredThreads());
        Threads threads;
        for (size_t t = 1; t < count; ++t)
            threads.start(work);
        work();
        // After this no other thread touches failure, so it is read without the mutex.
        threads.join();
    }
    // Comes before the stop check, so a real failure is reported even when a stop was asked for as
    // well.
    if (failure) std::rethrow_exception(failure);
    if (stopped()) return nullptr;
    // Only the cells are exchanged in the copy; a warped member keeps its original geotransform
    // and system there, and its place in the mosaic comes from layout.windows.
    auto placed = std::make_unique<std::vector<ZlMosaic::Member>>(members);
    for (size_t i : toWarp)
        (*placed)[i].cells = warped[i].get();
    return placed;
}

// Two stages: warp the members off the lattice into grids of their own, then compose and write the
// bands from cells that all lie on it. False means stopped.
bool GdalMosaic::write(const std::string& path, const ZlGridMetadata& metadata,
                       ZlTaskText* description, std::atomic<double>* progress, ZlStopFlag* stop) {
    if (written) throw ZlWriteFileException(path, "the mosaic was written already");
    written = true;
    if (description) description->set(kTaskMosaicking);
    if (progress) progress->store(0.0);

    // The warped members wait beside the output, as the members do.
    const double warpShare = layout.resampledCount() > 0 ? 50.0 : 0.0;
    // Declared before placed, which points into it, so it is destroyed after it.
    std::vector<std::unique_ptr<ZlRawGrid>> warped;
    // With members to warp this stage takes the progress to 50 and the writing goes on from there;
    // without any, the writing has the whole range.
    const std::unique_ptr<std::vector<ZlMosaic::Member>> placed = warpMembers(
        std::filesystem::path(path).parent_path().string(), warped, progress, warpShare, stop);
    if (!placed) return false;
    std::string shifts;
    // Each distinct shift is named once, joined by "; ", for the file's record of how its cells
    // were moved.
    for (const auto& [operation, count] : planDatumShifts()) {
        shifts += (shifts.empty() ? "" : "; ") + operation.text();
    }
    // Handed over as a function, so ZlWriteMosaic decides when the bands are opened. It refers to
    // locals of this call and must not be kept beyond it.
    const auto openBands = [&]() -> std::unique_ptr<ZlMosaicBands> {
        return std::make_unique<ZlComposedBands>(*placed, layout, stop);
    };
    return ZlWriteMosaic(path, layout, crsWkt, crsName, metadata, shifts, zl_geotiff::cogEncoding(),
                         openBands, description, progress, stop, validPercent, warpShare);
}

// One entry for each distinct datum shift with the number of members it moves, in the order first
// met. Members moved by A, B and A give (A, 2) and (B, 1). Operations are compared by their text,
// the form in which they are reported.
std::vector<std::pair<ZlCoordinateOperation, size_t>> GdalMosaic::planDatumShifts() const {
    std::vector<std::pair<ZlCoordinateOperation, size_t>> shifts;
    for (const ZlCoordinateOperation& operation : operations) {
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

// The plan is complete when this returns; if planning throws, the half-made mosaic goes with the
// exception.
std::unique_ptr<ZlMosaicImp> zl_gdal::planMosaic(std::vector<ZlMosaic::Member> members,
                                                 const ZlMosaic::Options& options,
                                                 const std::atomic<bool>* stop) {
    // Before anything else, as plan() calls GDAL from its first steps.
    ensureInit();
    auto mosaic = std::make_unique<GdalMosaic>();
    // The members only point to their grids, which write() reads later, so the grids must outlive
    // the mosaic.
    mosaic->members = std::move(members);
    mosaic->options = options;
    mosaic->plan(stop);
    return mosaic;
}
