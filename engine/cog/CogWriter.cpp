/*
 * Turns rows of float cells into a tiled, compressed GeoTIFF in one pass. writeRows() gathers rows
 * into a row of tiles; dispatch_ gives its tiles to the worker pool and its cells to the next
 * level's chain, where feed_ averages them into rows that take the same path. The calling thread
 * moves finished tiles to the spill and merges their statistics in drain_. finish() waits for the
 * tasks, then writes the head and the spilled tiles. Rows come in order, and the last must be in
 * before validCells() or finish(); a failure while writing rows leaves the writer dead.
 */
#include "engine/cog/CogWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "base/FileSystem.h"
#include "base/StopFlag.h"
#include "base/ZlWriteFileException.h"
#include "engine/cog/CellStatistics.h"
#include "engine/cog/CogEncoding.h"
#include "engine/cog/CogLayout.h"
#include "engine/cog/OverviewLevel.h"
#include "engine/cog/TileCodec.h"
#include "engine/cog/TileSpill.h"
#include "engine/cog/Tiling.h"
#include "engine/cog/WorkerPool.h"
#include "engine/grid/GridMetadata.h"

namespace engine {

namespace {

// Bytes of full-resolution rows that may wait for compression at once; with at least three
// rows of tiles in flight the workers always have the next row of tiles to start on, unless
// the grid is so wide that fewer rows of tiles fill the bytes.
constexpr size_t kRowsInFlightBytes = size_t{48} << 20;
constexpr uint32_t kMinimumRowsInFlight = 3;

// A row of tiles' cells, padded with zeros to whole tiles. When it goes (the last task that
// reads it has ended) it hands its buffer back to its owner, which reuses it for a later row of
// tiles of the same level: the buffers are made once, so no row of tiles pays for fresh pages.
struct Cells {
    std::unique_ptr<float[]> values;
    std::function<void(std::unique_ptr<float[]>)> released;
    // Runs on whichever thread drops the last reference, and released locks the writer's mutex.
    // That mutex is not recursive, so a CellsPtr must not be dropped while it is held.
    ~Cells() {
        if (released) released(std::move(values));
    }
};
using CellsPtr = std::shared_ptr<Cells>;

// The compression of one row of tiles.
struct Job {
    uint32_t tileRow = 0;
    // Rows that hold grid cells. Fewer than the tile height only in a level's last row of tiles,
    // and the statistics read no further.
    uint32_t validRows = 0;
    // Sized before the tasks start; each task then writes its own element alone, so no lock is
    // needed until remaining reaches zero.
    std::vector<std::vector<uint8_t>> framed;  // per tile
    std::vector<CellStatistics> statistics;    // per tile; full resolution only
    std::atomic<uint32_t> remaining{0};        // tiles not yet compressed
};

// One resolution of the grid; index 0 is the full one. The producer fields are used without a lock
// because one producer at a time touches them.
struct Level {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t across = 0;  // tiles per row of tiles
    uint32_t down = 0;    // rows of tiles
    // With 512-wide tiles, a level 1300 cells wide has 3 tiles across and 1536 cells here, the
    // last 236 of them padding. It is the stride between rows in a Cells buffer.
    size_t padded = 0;    // cells per row of a row of tiles: across * tile width

    // Producer side: the caller for the full resolution, the level's chain for an overview.
    std::unique_ptr<OverviewLevel> averager;
    // Null for the full resolution, as is averager: its rows come straight from writeRows().
    std::unique_ptr<TaskChain> chain;
    CellsPtr current;
    uint32_t currentRows = 0;
    // Counts over the whole level, where currentRows restarts with each row of tiles. Reaching
    // height is what closes a last row of tiles that is not full.
    uint32_t producedRows = 0;
    uint32_t nextTileRow = 0;

    std::deque<std::shared_ptr<Job>> jobs;  // not yet taken by the caller; under the mutex
    std::vector<uint32_t> tiles;            // the spill's number of each tile written; caller only
};

// The buffer cuts anything past 63 characters. The %g formats used here, with at most 18
// significant digits, need no more than 25.
std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// GDAL_NODATA as GDAL writes it.
std::string noDataText(double value) {
    // NaN is spelled out because printf may give it a sign or another spelling, depending on the
    // platform.
    return std::isnan(value) ? std::string("nan") : formatted("%.18g", value);
}

}  // namespace

struct CogWriterImp {
    // Open moves to Finished when finish() succeeds, or to Dead through discard_. Neither is left
    // again, and requireOpen_ refuses further work in both.
    enum class State { Open, Finished, Dead };

    // The spill is built from the member path, not from destination, which has been moved from by
    // then. This relies on path being declared before spill.
    CogWriterImp(std::string destination, const CogProfile& requested,
                 const CogEncoding& tagEncoding, WorkerPool& pool)
        : path(std::move(destination)),
          profile(requested),
          encoding(tagEncoding),
          spill(path, requested.memoryBudget),
          group(pool) {}

    // Guards jobs of every level, inFlight, failed and spare; signals finished jobs and freed
    // cells.
    std::mutex mutex;
    std::condition_variable changed;
    uint32_t inFlight = 0;  // full-resolution rows of tiles not yet freed
    bool failed = false;    // a task threw

    std::string path;
    CogProfile profile;
    // Held by reference and used up to finish(), so the caller's encoding must outlive the
    // writer's work.
    const CogEncoding& encoding;
    State state = State::Open;
    uint32_t rowsWritten = 0;
    uint32_t rowsInFlightLimit = kMinimumRowsInFlight;
    // Merged in drain_ on the calling thread only, hence not guarded by the mutex. It covers what
    // has been drained so far, not what has been written.
    CellStatistics statistics;

    GeoKeys geoKeys;
    std::string crsWkt;
    int verticalSystem = 0;
    MetadataItems metadata;
    std::string description;
    std::string unitType;

    TileSpill spill;
    // The buffers of rows of tiles no longer in use, per level; before levels, whose current
    // rows of tiles hand theirs back as they go.
    std::vector<std::vector<std::unique_ptr<float[]>>> spare;
    std::vector<Level> levels;
    // Last: it is destroyed first, waiting for the tasks that use everything above.
    TaskGroup group;

    CellsPtr newCells_(uint32_t level, bool counted);
    void spawn_(std::function<void()> task);
    void dispatch_(uint32_t level, CellsPtr cells, uint32_t validRows);
    void feed_(uint32_t level, const Cells& source, uint32_t validRows);
    void produceRow_(uint32_t level, const float* row);
    void drain_();
    void throttle_();
    void waitForTasks_();
    bool writeFile_(bool withOverviews, std::atomic<double>* progress, base::StopFlag* stop,
                    double scale);
    MetadataItems statisticsItems_() const;
    void emptyDestination_() noexcept;
    void discard_() noexcept;
    void requireOpen_(const char* operation) const;
};

// Prefers a spare buffer of the same level, since the size depends on the level's padded width.
// Only full-resolution buffers are counted: they are what the caller can hold back by waiting in
// throttle_, while overview buffers follow from them.
CellsPtr CogWriterImp::newCells_(uint32_t level, bool counted) {
    auto cells = std::make_shared<Cells>();
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!spare[level].empty()) {
            cells->values = std::move(spare[level].back());
            spare[level].pop_back();
        }
        if (counted) ++inFlight;
    }
    // Not cleared: produceRow_ and dispatch_ write every cell, padding included.
    if (!cells->values) cells->values.reset(new float[levels[level].padded * profile.tileHeight]);
    // Undoes the count and returns the buffer under one lock, so a caller woken in throttle_ finds
    // both the lower inFlight and the spare buffer.
    cells->released = [this, level, counted](std::unique_ptr<float[]> values) {
        std::lock_guard<std::mutex> lock(mutex);
        if (values) spare[level].push_back(std::move(values));
        if (counted) {
            --inFlight;
            changed.notify_all();
        }
    };
    return cells;
}

// Records a failure before passing the exception on to the group. Without the flag and the signal,
// a caller waiting in throttle_ would not learn of it until some later wait on the group.
void CogWriterImp::spawn_(std::function<void()> task) {
    group.run([this, task = std::move(task)] {
        try {
            task();
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            failed = true;
            changed.notify_all();
            throw;
        }
    });
}

// Closes a row of tiles: pads it, queues its job, then starts one task per tile and passes the
// cells on to the next level. Those tasks share the cells by reference count, so the buffer
// returns to spare after the last reader, be it a compression or the averaging.
void CogWriterImp::dispatch_(uint32_t l, CellsPtr cells, uint32_t validRows) {
    Level& level = levels[l];
    // The rows below the grid's last, in its last row of tiles, are zeros.
    std::fill(cells->values.get() + size_t{validRows} * level.padded,
              cells->values.get() + size_t{profile.tileHeight} * level.padded, 0.0f);
    auto job = std::make_shared<Job>();
    // The level's single producer numbers and queues the jobs, so the queue is in tile row order
    // however the compression is timed.
    job->tileRow = level.nextTileRow++;
    job->validRows = validRows;
    job->framed.resize(level.across);
    if (l == 0) job->statistics.resize(level.across);
    // Set before the job is queued. drain_ takes a zero here as finished and would otherwise
    // collect empty tiles.
    job->remaining = level.across;
    {
        std::lock_guard<std::mutex> lock(mutex);
        level.jobs.push_back(job);
    }
    for (uint32_t t = 0; t < level.across; ++t) {
        spawn_([this, l, job, cells, t] {
            const Level& lv = levels[l];
            const uint32_t tileWidth = profile.tileWidth;
            const float* origin = cells->values.get() + size_t{t} * tileWidth;
            job->framed[t] = TileCodec::encodeFramed(origin, lv.padded, tileWidth,
                                                     profile.tileHeight, profile.level);
            if (l == 0) {
                // Keeps padding out of the statistics. For a width of 1300 and 512-wide tiles,
                // tile 2 has min(512, 1300 - 1024) = 276 columns.
                const uint32_t columns = std::min(tileWidth, lv.width - t * tileWidth);
                job->statistics[t].add(origin, lv.padded, columns, job->validRows,
                                       profile.hasNoData, static_cast<float>(profile.noData));
            }
            // The task that brings the count from 1 to 0 is the last. The release side publishes
            // its tile and statistics; the acquire load in drain_ sees those of all the tasks
            // before reading them.
            if (job->remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                // Signalling under the mutex keeps the signal from falling between a waiter's
                // check and its wait.
                std::lock_guard<std::mutex> lock(mutex);
                changed.notify_all();
            }
        });
    }
    if (l + 1 < levels.size()) {
        // The next level's averager and current row of tiles are not locked, so the feeds must run
        // one after another in row order. That is why they go through the chain and not through
        // spawn_.
        levels[l + 1].chain->post([this, l, cells, validRows] { feed_(l + 1, *cells, validRows); });
    }
}

// Adds one row to the level's current row of tiles. With 512-high tiles and 1000 rows, it
// dispatches after row 512 with 512 valid rows and after row 1000 with 488.
void CogWriterImp::produceRow_(uint32_t l, const float* row) {
    Level& level = levels[l];
    if (!level.current) level.current = newCells_(l, l == 0);
    float* to = level.current->values.get() + size_t{level.currentRows} * level.padded;
    std::memcpy(to, row, size_t{level.width} * sizeof(float));
    // Clears the columns past the grid's edge; a reused buffer still holds the cells of an earlier
    // row of tiles.
    std::fill(to + level.width, to + level.padded, 0.0f);
    ++level.currentRows;
    ++level.producedRows;
    if (level.currentRows == profile.tileHeight || level.producedRows == level.height) {
        const uint32_t rows = level.currentRows;
        level.currentRows = 0;
        // Moving leaves current null. The next row then takes a new buffer, and writeRows() sees
        // from it that a row of tiles is about to start.
        dispatch_(l, std::move(level.current), rows);
    }
}

// Runs on the level's chain and reads the rows of the level above. Padding rows are left out, so
// they do not enter the averages. A row emitted here may fill a row of tiles and so dispatch it
// and feed the level below in turn.
void CogWriterImp::feed_(uint32_t l, const Cells& source, uint32_t validRows) {
    const Level& above = levels[l - 1];
    OverviewLevel& averager = *levels[l].averager;
    const std::function<void(const float*)> emit = [this, l](const float* row) {
        produceRow_(l, row);
    };
    for (uint32_t r = 0; r < validRows; ++r) {
        averager.push(source.values.get() + r * above.padded, emit);
    }
}

// Called by the caller's thread only, without the mutex held, as it takes the mutex for each job.
// It does not wait: in each level it stops at the first unfinished job, even if later ones are
// done, which keeps the statistics in order.
void CogWriterImp::drain_() {
    for (size_t l = 0; l < levels.size(); ++l) {
        Level& level = levels[l];
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (level.jobs.empty() ||
                    level.jobs.front()->remaining.load(std::memory_order_acquire) != 0) {
                    break;
                }
                job = std::move(level.jobs.front());
                // Once off the queue the job belongs to this thread alone, so the spill and the
                // merging run without holding up the workers.
                level.jobs.pop_front();
            }
            // The index grows with the rows of tiles written, never by the grid's height.
            const size_t first = size_t{job->tileRow} * level.across;
            // The spill numbers tiles in the order they arrive, which mixes levels and varies with
            // timing; this index restores their place. With 3 tiles across, tile row 2 fills
            // entries 6 to 8.
            if (level.tiles.size() < first + level.across) level.tiles.resize(first + level.across);
            for (uint32_t t = 0; t < level.across; ++t) {
                level.tiles[first + t] = spill.put(std::move(job->framed[t]));
            }
            // Tile by tile, row of tiles by row of tiles: the same order whatever the timing.
            for (const CellStatistics& part : job->statistics)
                statistics.merge(part);
        }
    }
}

// Gives callers a file error naming the path, whatever a task threw, except for memory exhaustion.
// The writer's own exception is caught first so that it passes through unwrapped.
void CogWriterImp::waitForTasks_() {
    try {
        group.wait();
    } catch (const ZlWriteFileException&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;  // memory, not the file: said as such
    } catch (const std::exception& e) {
        throw ZlWriteFileException(path, e.what());
    } catch (...) {
        throw ZlWriteFileException(path, "unknown failure while compressing");
    }
}

// Blocks until another full-resolution row of tiles may start. Since only the caller's thread adds
// to inFlight, returning below the limit means the next newCells_ cannot pass it.
void CogWriterImp::throttle_() {
    for (;;) {
        // Before the lock, because drain_ takes the same mutex. Draining on each turn also moves
        // finished tiles out of the job queues while the caller waits.
        drain_();
        std::unique_lock<std::mutex> lock(mutex);
        if (failed) {
            lock.unlock();
            waitForTasks_();  // throws what the task threw
            throw ZlWriteFileException(path, "compressing failed");
        }
        if (inFlight < rowsInFlightLimit) return;
        changed.wait(lock);
    }
}

MetadataItems CogWriterImp::statisticsItems_() const {
    // The texts GDAL's statistics computation records.
    if (statistics.validCount == 0) return {};
    return {
        // The extremes are cell values: written in full, they read back exactly.
        {"STATISTICS_MAXIMUM", formatted("%.17g", statistics.maximum)},
        {"STATISTICS_MEAN", formatted("%.14g", statistics.mean)},
        {"STATISTICS_MINIMUM", formatted("%.17g", statistics.minimum)},
        {"STATISTICS_STDDEV", formatted("%.14g", statistics.standardDeviation())},
        {"STATISTICS_VALID_PERCENT", formatted("%.4g", statistics.validPercent())},
    };
}

// Returns false when stopped. Expects the tasks to have ended and drain_ to have emptied the
// queues, so that tiles holds a number for each tile of the levels written.
bool CogWriterImp::writeFile_(bool withOverviews, std::atomic<double>* progress,
                              base::StopFlag* stop, double scale) {
    const size_t levelCount = withOverviews ? levels.size() : 1;
    std::vector<CogLayout::Level> sizes(levelCount);
    std::vector<uint32_t> order;
    for (size_t l = 0; l < levelCount; ++l) {
        sizes[l].width = levels[l].width;
        sizes[l].height = levels[l].height;
        for (uint32_t tile : levels[l].tiles) {
            // The spill holds framed tiles, while the layout wants the compressed bytes alone and
            // accounts for leader and trailer itself.
            sizes[l].tileSizes.push_back(spill.size(tile) - TileCodec::kLeaderBytes -
                                         TileCodec::kTrailerBytes);
        }
    }
    // Spill numbers in the order of the file. The layout computes its offsets for this same order,
    // so the tiles must be written in no other.
    for (const auto& [l, t] : CogLayout::tileOrder(sizes))
        order.push_back(levels[l].tiles[t]);

    CogLayout::GeoTags tags;
    const double* gt = profile.geoTransform;
    // Without rotation, a scale and one tie point suffice. An origin of (1000, 2000) with steps
    // 0.5 and -0.5 gives the scale {0.5, 0.5, 0} and ties cell (0, 0) to (1000, 2000); the row
    // step changes sign because the TIFF scale is positive for rows running south.
    if (gt[2] == 0.0 && gt[4] == 0.0) {
        tags.pixelScale = {gt[1], -gt[5], 0.0};
        tags.tiepoint = {0.0, 0.0, 0.0, gt[0], gt[3], 0.0};
    } else {
        // The 4 x 4 matrix, row by row: x = gt[0] + column * gt[1] + row * gt[2], and y = gt[3] +
        // column * gt[4] + row * gt[5].
        tags.transformation = {gt[1], gt[2], 0.0, gt[0], gt[4], gt[5], 0.0, gt[3],
                               0.0,   0.0,   0.0, 0.0,   0.0,   0.0,   0.0, 1.0};
    }
    tags.keyDirectory = geoKeys.directory;
    tags.keyDoubles = geoKeys.doubles;
    tags.keyAscii = geoKeys.ascii;
    // The level the tiles were compressed at, which nothing else in the file says (GDAL reads the
    // compression itself from the TIFF tags, as IMAGE_STRUCTURE's COMPRESSION).
    MetadataItems items = metadata;
    if (profile.compression == Compression::Deflate) {
        items.emplace_back("DEFLATE_LEVEL", std::to_string(profile.level));
    }
    tags.gdalMetadata = encoding.metadataXml(items, statisticsItems_(), unitType, description);
    if (profile.hasNoData) tags.noData = noDataText(profile.noData);
    const CogLayout layout(
        profile.tileWidth, profile.tileHeight, sizes, tags,
        profile.alwaysBigTiff ? CogLayout::Format::Big : CogLayout::Format::Automatic);

    const base::FileSystem& files = base::FileSystem::current();
    const int fd = files.openForWriting(path);
    if (fd < 0) throw ZlWriteFileException(path, "cannot open it", errno);
    // Covers the ways out before the end, a stop as well as an exception: the file is emptied and
    // the descriptor closed, so no partial GeoTIFF remains.
    struct Closer {
        int fd;
        bool done = false;
        ~Closer() {
            if (done) return;
            if (::ftruncate(fd, 0) != 0) {
                // Nothing more can be done; the caller deletes the file.
            }
            ::close(fd);
        }
    } closer{fd};

    const double total = static_cast<double>(layout.fileSize());
    const std::vector<uint8_t>& head = layout.head();
    if (!files.writeAll(fd, head.data(), head.size())) {
        throw ZlWriteFileException(path, "writing", errno);
    }
    const uint64_t headBytes = head.size();
    const bool complete = spill.writeTo(fd, order, [&](uint64_t written) {
        // Share of the whole file, head included. For a file of 20000 bytes with a head of 1000,
        // 9000 bytes of tiles written give 0.5, and a scale of 0.9 stores 0.45.
        const double fraction = (headBytes + written) / total;
        if (progress) progress->store(scale * fraction);
        return !base::StopRequested(stop);
    });
    if (!complete) return false;
    // Set before closing, so that Closer does not close the descriptor a second time if close()
    // reports an error.
    closer.done = true;
    if (::close(fd) != 0) {
        // Saved first, since truncate() in emptyDestination_ may overwrite errno.
        const int error = errno;
        emptyDestination_();
        throw ZlWriteFileException(path, "closing", error);
    }
    if (progress) progress->store(scale);
    return true;
}

void CogWriterImp::emptyDestination_() noexcept {
    if (::truncate(path.c_str(), 0) != 0) {
        // Absent (nothing to empty) or not writable: nothing more can be done here.
    }
}

// Drops the work and empties the destination; a second call does nothing. The group must be
// cancelled and waited for before anything is cleared, because running tasks still use the levels
// and their jobs.
void CogWriterImp::discard_() noexcept {
    if (state == State::Dead) return;
    group.cancel();
    try {
        group.wait();
    } catch (...) {
        // The work is being dropped; its failure no longer matters.
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (Level& level : levels)
            level.jobs.clear();
    }
    // Outside the mutex: dropping the cells calls released, which locks it.
    for (Level& level : levels)
        level.current.reset();
    spill.clear();
    emptyDestination_();
    state = State::Dead;
}

void CogWriterImp::requireOpen_(const char* operation) const {
    if (state == State::Open) return;
    throw ZlWriteFileException(
        path, std::string(operation) + ": the writer " +
                  (state == State::Finished ? "has finished" : "failed or was stopped"));
}

// Checks the request before anything is built, while path can still name the file in the errors.
// The size limit also keeps the rounding up to whole tiles below within 32 bits.
CogWriter::CogWriter(std::string path, const CogProfile& requested, const CogEncoding& encoding,
                     WorkerPool* pool) {
    if (requested.width == 0 || requested.height == 0) {
        throw ZlWriteFileException(path, "a grid needs at least one column and one row");
    }
    if (requested.width > uint32_t{INT_MAX} || requested.height > uint32_t{INT_MAX}) {
        throw ZlWriteFileException(path, "a grid has at most 2147483647 columns and rows");
    }
    if (requested.level < kMinLevel || requested.level > kMaxLevel) {
        throw ZlWriteFileException(path, "DEFLATE has the levels " + std::to_string(kMinLevel) +
                                             " to " + std::to_string(kMaxLevel) + ", not " +
                                             std::to_string(requested.level));
    }
    // A copy, because the tile size asked for may be adjusted to the grid. profile() returns this
    // copy with the sizes in use.
    CogProfile profile = requested;
    profile.tileWidth = Tiling::tileSize(requested.tileWidth, requested.width);
    profile.tileHeight = Tiling::tileSize(requested.tileHeight, requested.height);
    imp_ = std::make_unique<CogWriterImp>(std::move(path), profile, encoding,
                                          pool ? *pool : WorkerPool::instance());
    CogWriterImp& imp = *imp_;

    std::vector<uint32_t> factors;
    if (profile.computeOverviews) {
        factors = Tiling::overviewFactors(profile.width, profile.height, profile.tileWidth,
                                          profile.tileHeight);
    }
    // Both vectors get their final size here. Tasks refer to their elements by index and
    // reference, so neither may be resized once rows arrive.
    imp.levels.resize(factors.size() + 1);
    imp.spare.resize(imp.levels.size());
    for (size_t l = 0; l < imp.levels.size(); ++l) {
        Level& level = imp.levels[l];
        // Factors count from the full resolution, so a level's size does not depend on the one
        // above, though its cells are averaged from that one.
        const uint64_t factor = l == 0 ? 1 : factors[l - 1];
        level.width = Tiling::levelSize(profile.width, factor);
        level.height = Tiling::levelSize(profile.height, factor);
        level.across = (level.width + profile.tileWidth - 1) / profile.tileWidth;
        level.down = (level.height + profile.tileHeight - 1) / profile.tileHeight;
        level.padded = size_t{level.across} * profile.tileWidth;
        if (l > 0) {
            const Level& above = imp.levels[l - 1];
            level.averager = std::make_unique<OverviewLevel>(above.width, above.height, level.width,
                                                             level.height, profile.hasNoData,
                                                             static_cast<float>(profile.noData));
            level.chain = std::make_unique<TaskChain>(imp.group);
        }
    }
    const Level& base = imp.levels[0];
    const size_t rowBytes = base.padded * profile.tileHeight * sizeof(float);
    // Enough rows of tiles for three tiles per thread, rounded up: 8 threads and 5 tiles across
    // give (24 + 4) / 5 = 5.
    const uint32_t wanted = (3 * imp.group.threadCount() + base.across - 1) / base.across;
    // How many rows of tiles fit the byte limit: 5 tiles of 512 x 512 floats take 5 MiB, so 48 MiB
    // holds 9. For a very wide grid this is 0, raised to 1 below, as a limit of 0 would block the
    // first row for good. The upper bound keeps the cast within 32 bits.
    const auto affordable =
        static_cast<uint32_t>(std::min<size_t>(kRowsInFlightBytes / rowBytes, uint32_t{1} << 16));
    // What memory affords comes first: a grid so wide that a few rows of tiles exceed it keeps
    // one in flight (its many tiles still keep the pool busy).
    imp.rowsInFlightLimit =
        std::min(std::max(kMinimumRowsInFlight, wanted), std::max(affordable, 1u));
    // Until setCrs(): what a file without a system records.
    encoding.geoKeys(std::string(), 0, imp.geoKeys);
}

CogWriter::~CogWriter() {
    // discard_ empties the destination, so it must not run once the file has been finished.
    if (imp_ && imp_->state != CogWriterImp::State::Finished) abort();
}

const CogProfile& CogWriter::profile() const {
    return imp_->profile;
}

uint32_t CogWriter::overviewCount() const {
    return static_cast<uint32_t>(imp_->levels.size() - 1);
}

void CogWriter::writeRows(uint32_t firstRow, uint32_t rowCount, const float* cells) {
    CogWriterImp& imp = *imp_;
    imp.requireOpen_("writing rows");
    const uint32_t height = imp.profile.height;
    // Comparing with height - firstRow avoids the overflow that firstRow + rowCount could have.
    // The subtraction cannot wrap, as firstRow equals rowsWritten by then. A wrong range is
    // refused without dropping the work, so the right rows can still follow.
    if (firstRow != imp.rowsWritten || rowCount > height - firstRow || (rowCount > 0 && !cells)) {
        throw ZlWriteFileException(
            imp.path, "rows " + std::to_string(firstRow) + " + " + std::to_string(rowCount) +
                          " are not the next rows of the grid (row " +
                          std::to_string(imp.rowsWritten) + " of " + std::to_string(height) +
                          " is next)" + (cells ? "" : " or have no cells"));
    }
    try {
        const size_t width = imp.profile.width;
        for (uint32_t r = 0; r < rowCount; ++r) {
            // Waits only where a new row of tiles begins; one already started has its buffer and
            // is counted.
            if (!imp.levels[0].current) imp.throttle_();
            imp.produceRow_(0, cells + r * width);
            ++imp.rowsWritten;
        }
        imp.drain_();
    } catch (...) {
        imp.discard_();
        throw;
    }
}

// Joins the system to the vertical one recorded so far, as setVerticalSystem() does the other way
// round, so the two can be called in either order. Keys are built aside, so a refused system
// leaves the earlier ones in place.
void CogWriter::setCrs(const std::string& wkt) {
    CogWriterImp& imp = *imp_;
    imp.requireOpen_("recording the coordinate system");
    GeoKeys keys;
    if (!imp.encoding.geoKeys(wkt, imp.verticalSystem, keys)) {
        throw ZlWriteFileException(imp.path, "the coordinate system to record is not readable");
    }
    imp.geoKeys = std::move(keys);
    imp.crsWkt = wkt;
}

void CogWriter::setVerticalSystem(int epsgCode) {
    CogWriterImp& imp = *imp_;
    imp.requireOpen_("recording the vertical system");
    if (epsgCode == imp.verticalSystem) return;
    GeoKeys keys;
    if (!imp.encoding.geoKeys(imp.crsWkt, epsgCode, keys)) {
        throw ZlWriteFileException(imp.path,
                                   "the vertical system EPSG:" + std::to_string(epsgCode) +
                                       " cannot be joined to the coordinate system");
    }
    imp.geoKeys = std::move(keys);
    imp.verticalSystem = epsgCode;
}

void CogWriter::setMetadataItem(const std::string& name, const std::string& value) {
    imp_->requireOpen_("recording metadata");
    // Appended, not replaced: a name given twice is passed on twice.
    imp_->metadata.emplace_back(name, value);
}

void CogWriter::setBandDescription(const std::string& description) {
    imp_->requireOpen_("recording the band description");
    imp_->description = description;
}

void CogWriter::setUnitType(const std::string& unitType) {
    imp_->requireOpen_("recording the unit type");
    imp_->unitType = unitType;
}

void CogWriter::setMetadata(const GridMetadata& metadata) {
    for (const auto& [name, value] : metadata.items)
        setMetadataItem(name, value);
    setBandDescription(metadata.bandDescription);
    setUnitType(metadata.unitType);
    setVerticalSystem(metadata.verticalSystem);
}

// Waits for all compression, since the count comes from the tile statistics. The writer stays
// open, so metadata can still be set and finish() called. Too few rows is an error here but does
// not drop the work, unlike in finish().
uint64_t CogWriter::validCells() {
    CogWriterImp& imp = *imp_;
    imp.requireOpen_("counting the cells");
    if (imp.rowsWritten != imp.profile.height) {
        throw ZlWriteFileException(imp.path, "only " + std::to_string(imp.rowsWritten) + " of " +
                                                 std::to_string(imp.profile.height) +
                                                 " rows were written");
    }
    try {
        imp.waitForTasks_();
        imp.drain_();
    } catch (...) {
        imp.discard_();
        throw;
    }
    return imp.statistics.validCount;
}

bool CogWriter::finish(bool withOverviews, std::atomic<double>* progress, base::StopFlag* stop,
                       double scale) {
    CogWriterImp& imp = *imp_;
    imp.requireOpen_("finishing");
    if (imp.rowsWritten != imp.profile.height) {
        imp.discard_();
        throw ZlWriteFileException(imp.path, "only " + std::to_string(imp.rowsWritten) + " of " +
                                                 std::to_string(imp.profile.height) +
                                                 " rows were written");
    }
    // A profile without computed overviews is accepted if the grid would have none anyway;
    // otherwise the caller would get a file lacking the overviews it asked for.
    if (withOverviews && !imp.profile.computeOverviews &&
        !Tiling::overviewFactors(imp.profile.width, imp.profile.height, imp.profile.tileWidth,
                                 imp.profile.tileHeight)
             .empty()) {
        imp.discard_();
        throw ZlWriteFileException(imp.path, "the overviews were not computed");
    }
    if (progress) progress->store(0.0);
    try {
        // The wait comes first: with no task left, drain_ finds each queued job complete and
        // leaves no tile behind.
        imp.waitForTasks_();
        imp.drain_();
        if (base::StopRequested(stop) || !imp.writeFile_(withOverviews, progress, stop, scale)) {
            imp.discard_();
            return false;
        }
    } catch (...) {
        imp.discard_();
        throw;
    }
    imp.spill.clear();
    imp.state = CogWriterImp::State::Finished;
    return true;
}

// Answers only after a successful finish(). On false, minimum and maximum are left as they were.
bool CogWriter::validRange(double& minimum, double& maximum) const {
    const CellStatistics& statistics = imp_->statistics;
    if (imp_->state != CogWriterImp::State::Finished || statistics.validCount == 0) return false;
    minimum = statistics.minimum;
    maximum = statistics.maximum;
    return true;
}

void CogWriter::abort() noexcept {
    if (imp_) imp_->discard_();
}

}  // namespace engine
