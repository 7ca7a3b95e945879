/*
 * Turns a list of sources into one written mosaic, in strict order: the members are read in
 * parallel, checked for one vertical datum, planned into a common system, described and written. A
 * vector with one entry per source carries the state through all steps, so an index means the same
 * source everywhere, and each step takes up only the members still marked as read. Reading and
 * writing run on other threads while the calling thread polls them and reports progress. The
 * members own the raw grids that the planned mosaic points into, so they must outlive it.
 */
#include "engine/mosaic/MosaicRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/NumberText.h"
#include "base/ProcessTerminatedException.h"
#include "base/StopFlag.h"
#include "base/TaskText.h"
#include "base/Workers.h"
#include "engine/TaskTexts.h"
#include "engine/crs/CoordinateOperation.h"
#include "engine/mosaic/Mosaic.h"
#include "engine/mosaic/MosaicMetadata.h"
#include "engine/services/FileProfile.h"

namespace engine {

namespace {

// How long the calling thread sleeps between polls; the end of the work wakes it at once, so this
// does not delay the finish.
constexpr auto kPollInterval = std::chrono::milliseconds(100);

// A member starts as Waiting and leaves that state once, but Read is not final: the planning can
// still turn it into Failed.
enum class State { Waiting, Read, Failed, Interrupted };

// What became of one source. While the reading runs, an entry belongs to the one thread that drew
// its index, so its fields need no lock; the calling thread looks at them again only after the
// workers have ended.
struct Member {
    State state = State::Waiting;
    SourceGrid grid;
    std::string error;   // the whole error text
    std::string detail;  // what the layers reported
};

// The steady clock cannot be set back, so a duration never comes out negative when the system time
// changes.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string transfersText(size_t n) {
    return std::to_string(n) + (n == 1 ? " transfer" : " transfers");
}

// Runs work on a thread of its own while this thread calls poll about ten times a second;
// rethrows what work threw. The work polls the stop flag itself.
void runPolled(const std::function<void()>& work, const std::function<void()>& poll) {
    // Written by the worker without the lock and read here only after join, which makes the write
    // visible.
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // Polled before the thread starts, so the display shows the new task even if the work ends
    // within the first interval.
    poll();
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            // An exception that left the thread's function would end the whole process, so it is
            // kept and thrown again on the calling thread.
            failure = std::current_exception();
        }
        // Setting done under the lock keeps the wake-up from slipping in between the waiting
        // thread's test of done and its going to sleep.
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_one();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // wait_for returns the value of done, so false means the interval ran out. The lock is let
        // go around poll so that a slow display does not hold up the worker as it reports its end.
        while (!finished.wait_for(lock, kPollInterval, [&] { return done; })) {
            lock.unlock();
            poll();
            lock.lock();
        }
    }
    worker.join();
    // One last poll after the join shows the final figures, also when the work failed.
    poll();
    if (failure) std::rethrow_exception(failure);
}

// Reads the members, workers at a time, into raw grids in directory. Without skipBroken the
// first failure stops the others.
class MemberReading {
public:
    MemberReading(std::vector<Member>& members, const std::string& directory,
                  const MosaicOptions& options, MosaicReader& reader, MosaicObserver& observer,
                  base::StopFlag& stop)
        : members_(members),
          directory_(directory),
          options_(options),
          reader_(reader),
          observer_(observer),
          stop_(stop) {}

    // Every worker runs the same loop and draws members until none is left, so a slow member holds
    // up only its own thread.
    void run(size_t workers) {
        base::RunOnWorkers(workers, [this] { work(); });
    }
    // Atomic, so the polling thread may read it while the workers run; destinationFailure() takes
    // no lock and is for after run() has returned.
    size_t done() const { return done_; }
    // The failure of the destination that stopped the reading; "" when none.
    const std::string& destinationFailure() const { return destinationFailure_; }

private:
    void work() {
        // The atomic increment hands each index to exactly one thread. The counter runs past the
        // end by one for each worker, which does no harm.
        for (size_t i = next_++; i < members_.size(); i = next_++) {
            Member& m = members_[i];
            // Sources the caller found broken keep their failure; they are not counted as done,
            // which matches the total of waiting members that the progress is measured against.
            if (m.state != State::Waiting) continue;
            // After a stop or a halt the loop goes on without reading, so that no member is still
            // Waiting when the workers end.
            if (stop_ || halted_) {
                m.state = State::Interrupted;
                continue;
            }
            readOne(i);
            ++done_;
        }
    }

    void readOne(size_t i) {
        Member& m = members_[i];
        observer_.started(i);
        const auto start = std::chrono::steady_clock::now();
        try {
            m.grid = reader_.read(i, directory_, options_.import, stop_);
            m.state = State::Read;
        } catch (const ProcessTerminatedException&) {
            m.state = State::Interrupted;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // With the stop flag set, any other exception is taken as a consequence of the stop
            // and not held against the source.
            if (stop_) {
                m.state = State::Interrupted;
            } else {
                std::string destination;
                // describe fills in the member's texts in either case; true means that the
                // destination failed, which halts the reading even with skipBroken. Several
                // threads can get here at once, so the lock guards the text, and the first one
                // that isn't empty is kept.
                if (reader_.describe(i, failure, m.error, m.detail, destination)) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (destinationFailure_.empty()) destinationFailure_ = destination;
                    halted_ = true;
                }
                m.state = State::Failed;
                // Members already being read by other threads run to their end; only those not yet
                // drawn are given up.
                if (!options_.skipBroken) halted_ = true;
            }
        }
        MosaicMemberEnd end;
        end.result = m.state == State::Read     ? MosaicMemberEnd::Read
                     : m.state == State::Failed ? MosaicMemberEnd::Failed
                                                : MosaicMemberEnd::Interrupted;
        end.seconds = secondsSince(start);
        end.error = m.error;
        observer_.ended(i, end);
    }

    std::vector<Member>& members_;
    const std::string directory_;
    const MosaicOptions& options_;
    MosaicReader& reader_;
    MosaicObserver& observer_;
    base::StopFlag& stop_;
    std::atomic<size_t> next_{0};
    std::atomic<size_t> done_{0};
    std::atomic<bool> halted_{false};
    std::mutex mutex_;
    std::string destinationFailure_;
};

// The cells the members waiting to be read hold (MosaicReader::cells).
uint64_t memberCells(const std::vector<Member>& members, MosaicReader& reader) {
    uint64_t total = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        // Sources already known as broken are not asked for their cells and take no room.
        if (members[i].state == State::Waiting) total += reader.cells(i);
    }
    return total;
}

// The first member that failed, as the mosaic's error.
void throwFirstFailure(const std::vector<Member>& members) {
    // First in the order of the sources, not in time: if members 5 and 2 both failed on different
    // threads, the error is that of member 2.
    for (const Member& m : members) {
        if (m.state == State::Failed) throw MosaicError(m.error, m.detail);
    }
}

// Members on different vertical datums are not mixed: refused, naming which is on which,
// unless they are all brought to NAVD 1988.
void requireOneVerticalDatum(const std::vector<Member>& members,
                             const std::vector<MosaicSource>& sources) {
    // A vector searched in turn, not a map, so that the message lists the datums in the order in
    // which the sources first show them.
    std::vector<std::pair<VerticalDatum, std::string>> datums;  // each datum, its members
    for (size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        if (m.state != State::Read) continue;
        const VerticalDatum datum = m.grid.heights.datum;
        auto it = std::find_if(datums.begin(), datums.end(),
                               [datum](const auto& d) { return d.first == datum; });
        if (it == datums.end()) {
            datums.emplace_back(datum, sources[i].name);
        } else {
            it->second += ", " + sources[i].name;
        }
    }
    if (datums.size() < 2) return;
    std::string list;
    for (const auto& [datum, names] : datums) {
        list += (list.empty() ? "" : "; ") + std::string(VerticalDatumName(datum)) + ": " + names;
    }
    throw MosaicError("the transfers' heights lie on different vertical datums (" + list +
                      "): give --vertical-datum NAVD88 to bring them all to NAVD 1988");
}

// The mosaic planned over the members read; with skipBroken a member that cannot be brought
// into the mosaic's system is dropped (and marked failed) and the plan made again.
std::unique_ptr<Mosaic> plan(std::vector<Member>& members, const std::vector<MosaicSource>& sources,
                             const MosaicOptions& options, const base::StopFlag& stop,
                             std::vector<size_t>& placed) {
    // Each further round has first marked one more read member as failed, so the loop ends at the
    // latest when none is left, and then returns null. Exceptions other than MosaicMemberError
    // pass through whatever skipBroken says.
    for (;;) {
        placed.clear();
        std::vector<Mosaic::Member> grids;
        for (size_t i = 0; i < members.size(); ++i) {
            const Member& m = members[i];
            if (m.state != State::Read) continue;
            Mosaic::Member g;
            // A bare pointer: the member keeps the grid, so its entry must not be reset or moved
            // while the mosaic is in use.
            g.cells = m.grid.cells.get();
            std::copy(m.grid.geoTransform, m.grid.geoTransform + 6, g.geoTransform);
            g.crsWkt = m.grid.crsWkt;
            grids.push_back(g);
            // Links a position in grids to its source: with source 1 unread, placed is {0, 2, 3},
            // and an error about grid 1 concerns source 2.
            placed.push_back(i);
        }
        if (placed.empty()) return nullptr;
        try {
            return std::make_unique<Mosaic>(grids, options.import, &stop);
        } catch (const MosaicMemberError& e) {
            Member& m = members[placed.at(e.member())];
            const std::string text = sources[placed.at(e.member())].name +
                                     ": cannot be placed in the mosaic: " +
                                     (e.ballpark() ? BallparkAdvice(e.what()) : e.what());
            if (!options.skipBroken) {
                throw MosaicError(text, std::string(e.typeName()) + ": " + e.what());
            }
            m.state = State::Failed;
            m.error = text;
            // Lets the dropped member's grid go now, not at the end of the call; the mosaic that
            // would have used it was never built.
            m.grid = SourceGrid();
        }
    }
}

// The notes on the plan: the system taken and what is resampled into it, unit conversions,
// datum shifts and cell sizes.
void notePlan(const Mosaic& mosaic, const std::vector<Member>& members,
              const std::vector<size_t>& placed, const MosaicOptions& options,
              MosaicObserver& observer) {
    const ImportOptions& import = options.import;
    const size_t resampled = mosaic.resampledCount();
    const std::string resampling = ResamplingName(import.warp.resampling);
    const std::string resampledText = std::to_string(resampled) + " of " +
                                      transfersText(placed.size()) + " resampled into it (" +
                                      resampling + ")";
    // At most one of these notes is given. With a target system asked for, only resampling is
    // worth a note; otherwise several systems need the choice explained; within a single system
    // the resampled members merely lie off the lattice.
    if (import.target.reprojects()) {
        if (resampled > 0) observer.note("mosaic in " + mosaic.crsName() + ": " + resampledText);
    } else if (mosaic.systemCount() > 1) {
        observer.note("the transfers are in " + std::to_string(mosaic.systemCount()) +
                      " coordinate systems: took " + mosaic.crsName() +
                      ", which holds the most cells; " + resampledText);
    } else if (resampled > 0) {
        observer.note(std::to_string(resampled) + " of " + transfersText(placed.size()) +
                      (resampled == 1 ? " is" : " are") + " not on the mosaic's grid of cells (" +
                      mosaic.crsName() + ", " + base::NumberText(mosaic.geoTransform()[1]) + " x " +
                      base::NumberText(-mosaic.geoTransform()[5]) + "): resampled onto it (" +
                      resampling + ")");
    }
    size_t converted = 0;
    std::vector<std::string> from;  // the units converted from, each once
    for (size_t i : placed) {
        // Only placed members count here, so the figures match a mosaic from which others were
        // dropped.
        const HeightPlan& heights = members[i].grid.heights;
        if (!heights.converted()) continue;
        ++converted;
        if (std::find(from.begin(), from.end(), heights.sourceUnitType) == from.end()) {
            from.push_back(heights.sourceUnitType);
        }
    }
    std::string units;
    for (const std::string& unit : from)
        units += (units.empty() ? "" : ", ") + unit;
    if (converted > 0) {
        observer.note(std::to_string(converted) + " of " + transfersText(placed.size()) +
                      " converted from " + units + " to " + import.heights.unit);
    }
    for (const auto& [operation, count] : mosaic.datumShifts()) {
        for (const std::string& note : DatumShiftNotes(
                 operation, std::to_string(count) + " of " + transfersText(placed.size())))
            observer.note(note);
    }
    if (mosaic.cellSizesDiffer()) {
        observer.note("the transfers' cell sizes differ: took the finest, " +
                      base::NumberText(mosaic.geoTransform()[1]) + " x " +
                      base::NumberText(-mosaic.geoTransform()[5]));
    }
}

}  // namespace

// Runs the whole job on the caller's thread. The order matters: known failures are settled before
// the destination is touched, room is asked for before each step that fills the disk, and a stop
// is looked at before failures. Exceptions carry failures out; a stop seen after reading or
// writing comes back as an outcome with interrupted set.
MosaicOutcome MakeMosaic(const std::vector<MosaicSource>& sources, const MosaicOptions& options,
                         MosaicReader& reader, MosaicObserver& observer, base::StopFlag& stop,
                         MosaicDestination& destination) {
    MosaicOutcome outcome;
    std::vector<Member> members(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i].failure.empty()) continue;
        members[i].state = State::Failed;
        members[i].error = sources[i].failure;
        members[i].detail = sources[i].detail;
    }
    if (!options.skipBroken) throwFirstFailure(members);
    const std::string path = destination.path();

    // Reading, into grids beside the output, once the room is there: the members' cells wait
    // uncompressed beside the output, and the GeoTIFF will take about as many bytes again.
    size_t toRead = 0;
    // Adds 1 for each true comparison; this is the total shown in the progress, so sources that
    // failed beforehand are left out of it.
    for (const Member& m : members)
        toRead += m.state == State::Waiting;
    const size_t workers = base::WorkerCount(options.jobs, toRead);
    // For members of 10,000,000 cells together this asks for 2 * 10,000,000 * 4 = 80,000,000
    // bytes. The sum is 64 bits wide, so large mosaics do not overflow.
    destination.requireRoom(2 * memberCells(members, reader) * sizeof(float),
                            "the transfers' uncompressed cells and the GeoTIFF");
    {
        MemberReading reading(members, std::filesystem::path(path).parent_path().string(), options,
                              reader, observer, stop);
        runPolled([&] { reading.run(workers); },
                  [&] {
                      const size_t done = reading.done();
                      // With nothing to read the share is given as 100, which avoids dividing by
                      // zero; 4 of 9 gives about 44.4.
                      observer.progress(kTaskReading, toRead ? 100.0 * done / toRead : 100.0,
                                        std::to_string(done) + " of " + std::to_string(toRead));
                  });
        // Must come before the checks for failures: after a stop the members are incomplete, and
        // that is not an error.
        if (stop) {
            outcome.interrupted = true;
            return outcome;
        }
        // Checked before the members' failures, because the member that met the full or missing
        // destination is marked failed too and would otherwise be blamed.
        if (!reading.destinationFailure().empty()) {
            throw MosaicDestinationError(reading.destinationFailure());
        }
    }
    if (!options.skipBroken) throwFirstFailure(members);
    if (!options.import.heights.toNavd88) requireOneVerticalDatum(members, sources);

    // Planning: the system, the lattice, what is resampled.
    std::vector<size_t> placed;
    // Declared after members and so destroyed before them, which keeps the mosaic's pointers into
    // their grids valid for its whole life.
    const std::unique_ptr<Mosaic> mosaic = plan(members, sources, options, stop, placed);
    if (!mosaic) {
        throw MosaicError("none of the " + transfersText(members.size()) +
                          " found could be read; nothing to mosaic");
    }
    observer.readingEnded();
    // The room the writing takes, beside what the members' grids took already: the GeoTIFF, and
    // the members warped onto the lattice, each into an uncompressed grid.
    const uint64_t warped = mosaic->resampledCells() * sizeof(float);
    destination.requireRoom(FileSizeForecast(mosaic->width(), mosaic->height()) + warped,
                            warped > 0 ? "the GeoTIFF and the uncompressed cells of the transfers "
                                         "it resamples"
                                       : "the GeoTIFF");
    notePlan(*mosaic, members, placed, options, observer);

    // Mosaicking and writing.
    std::vector<MosaicMemberFacts> facts;
    for (size_t i : placed) {
        const std::string title = members[i].grid.metadata.get("TITLE");
        // Holds pointers into members, which stays unchanged from here on; facts follows placed,
        // so the metadata names members in source order.
        facts.push_back({title.empty() ? sources[i].name : title, &members[i].grid.metadata,
                         &members[i].grid.heights});
    }
    const GridMetadata metadata = MosaicMetadata(facts);
    // Shared by two threads while writing: the worker sets the task and the percentage, and the
    // polling lambda reads them for the observer.
    base::TaskText task(kTaskMosaicking);
    std::atomic<double> percent{0.0};
    bool complete = false;
    try {
        runPolled([&] { complete = mosaic->write(path, metadata, &task, &percent, &stop); },
                  [&] { observer.progress(task.get(), percent.load(), std::string()); });
    } catch (...) {
        // Wraps whatever came out, so that a caller can tell a failed write from a failed plan and
        // still get at the cause.
        throw MosaicWriteError(std::current_exception());
    }
    if (stop || !complete) {
        outcome.interrupted = true;
        return outcome;
    }
    outcome.placed = placed.size();
    outcome.validPercent = mosaic->validPercent();
    // Gathers failures from all three places: sources broken from the start, failed reads and
    // members dropped while planning. Without skipBroken each of these has thrown by now, so the
    // lists stay empty.
    for (size_t i = 0; i < members.size(); ++i) {
        if (members[i].state != State::Failed) continue;
        outcome.leftOut.push_back(i);
        outcome.reasons.push_back(members[i].error);
    }
    return outcome;
}

}  // namespace engine
