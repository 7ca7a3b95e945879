// mosaic INPUT... --out OUT.tif [--t-srs SRS ...] [--resampling METHOD] [-j N]
// [--skip-broken] [--overwrite] [--preview PNG] [--progress MODE]: every transfer found under
// the inputs (as batch finds them) merged into one GeoTIFF. The members
// are read N at a time into uncompressed grids beside the output, then placed by the host's
// mosaic (cell for cell where they share its system and lattice, resampled otherwise, the
// first member holding a cell winning) and written in the store's profile.

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"
#include "host/ReprojectionNet.h"
#include "host/TaskTexts.h"
#include "host/ZlCoordinateOperation.h"
#include "host/ZlSystem.h"
#include "host/ZlTaskText.h"
#include "host/base/ProcessTerminatedException.h"
#include "host/base/ZlFileSystem.h"
#include "host/base/ZlStopFlag.h"
#include "host/products/ZlMosaic.h"
#include "iso8211/sio_PathBytes.h"
#include "plugin/ImportRules.h"
#include "plugin/TransferGrid.h"
#include "sdts/SplitPath.h"
#include "tools/Commands.h"
#include "tools/FailureText.h"
#include "tools/ImportJob.h"
#include "tools/ImportSummary.h"
#include "tools/Messages.h"
#include "tools/PreviewFile.h"
#include "tools/ProgressDisplay.h"
#include "tools/ProgressWriter.h"
#include "tools/ReprojectionCheck.h"
#include "tools/StagedOutput.h"
#include "tools/TargetSystem.h"
#include "tools/Workers.h"
#include "tools/base/Interrupt.h"
#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"
#include "tools/input/TransferSearch.h"

namespace fs = std::filesystem;

namespace {

// The longest wait between two progress updates. It does not delay the end of the work, since the
// worker's notification wakes the waiting thread early.
constexpr auto kPollInterval = std::chrono::milliseconds(100);
// A mosaic with less of its cells valid than this is said to be mostly void.
constexpr double kMostlyVoidPercent = 10.0;

// A member starts as Waiting and leaves that state once, in the search or in the reading. Only
// Read can change again: planning turns it into Failed when the member cannot be placed.
enum class State { Waiting, Read, Failed, Interrupted };

// One transfer from search to summary. The mosaic borrows the cells held by grid, and the list of
// placed members points at these objects, so neither may be moved or released while the mosaic
// still reads cells.
struct MosaicMember {
    FoundTransfer found;
    State state = State::Waiting;
    TransferGrid grid;
    double seconds = 0.0;
    std::string error;   // the whole error line's text
    std::string detail;  // what the layers reported, for --verbose
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs work on a thread of its own while this thread shows the progress; rethrows what work
// threw. The work polls the interrupt flag itself (InterruptFlag()).
void runPolled(const std::function<void()>& work, const std::function<void()>& poll) {
    // failure needs no lock: the worker writes it before it ends, and it is read here only after
    // join. poll runs on the calling thread alone, so it may use the display without locking, but
    // it has to return normally, as unwinding past a running std::thread ends the program.
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    poll();
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_one();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // wait_for gives the value of done: false after 100 ms without an end, which leads to a
        // poll, and true once the worker has finished, which leaves the loop. The predicate also
        // covers a worker that ended before the wait began.
        while (!finished.wait_for(lock, kPollInterval, [&] { return done; })) {
            // The lock is let go during the poll, so a slow terminal does not hold up a worker
            // that wants to set done.
            lock.unlock();
            poll();
            lock.lock();
        }
    }
    worker.join();
    // One last poll after join shows the final figures, even when the work failed and its
    // exception is about to be thrown on.
    poll();
    if (failure) std::rethrow_exception(failure);
}

// The json events of the members, one line at a time from the reading threads (the writer
// keeps them whole and in order).
class MemberEvents {
public:
    explicit MemberEvents(bool json) : json_(json) {}
    void started(const std::string& name) {
        if (!json_) return;
        progress_writer::Write(stderr, JsonLine({{"transfer", name}, {"event", "start"}}) + "\n",
                               progress_writer::Line::Event);
    }
    void ended(const MosaicMember& m) {
        if (!json_) return;
        const char* result = m.state == State::Read     ? "ok"
                             : m.state == State::Failed ? "failed"
                                                        : "interrupted";
        nlohmann::ordered_json j{{"transfer", m.found.name}, {"event", "end"}, {"result", result}};
        j["seconds"] = static_cast<double>(static_cast<long>(m.seconds * 100 + 0.5)) / 100;
        if (m.state == State::Failed) j["reason"] = m.error;
        progress_writer::Write(stderr, JsonLine(j) + "\n", progress_writer::Line::Event);
    }

private:
    bool json_;
};

// Reads the members, workers at a time, into raw grids in directory. Without skipBroken the
// first failure stops the others.
class MemberReader {
public:
    // staged: the output, in whose private directory the members' grids are made (its names
    // in messages turned into the user's).
    MemberReader(std::vector<MosaicMember>& members, const StagedOutput& staged,
                 const fs::path& destination, const HeightRequest& heights, bool skipBroken,
                 ZlStopFlag& stop, MemberEvents& events)
        : members_(members),
          directory_(staged.stagedPath().parent_path().string()),
          staged_(staged),
          destination_(destination),
          heights_(heights),
          skipBroken_(skipBroken),
          stop_(stop),
          events_(events) {}

    void run(size_t workers) {
        RunOnWorkers(workers, [this] { work(); });
    }
    size_t done() const { return done_; }
    // The failure of the destination that stopped the reading (whatever --skip-broken says:
    // no member could be read there); "" when none.
    const std::string& destinationFailure() const { return destinationFailure_; }

private:
    void work() {
        // The atomic next_++ gives each index to one thread only, so a member is written without a
        // lock. With 3 members and 2 workers, indexes 0 to 2 are shared out, and the 3 and 4 drawn
        // after them end the loops.
        for (size_t i = next_++; i < members_.size(); i = next_++) {
            MosaicMember& m = members_[i];
            // Members that failed in the search are passed over and not counted in done_, which
            // matches the total the progress is measured against.
            if (m.state != State::Waiting) continue;
            if (stop_ || halted_) {
                // After a signal or a first failure the rest are only marked, not read, and
                // produce no start or end event.
                m.state = State::Interrupted;
                continue;
            }
            readOne(m);
            // Counts failed and interrupted readings too, because readOne catches what the reading
            // throws; the progress therefore moves on past a broken transfer.
            ++done_;
        }
    }

    void readOne(MosaicMember& m) {
        events_.started(m.found.name);
        const auto start = std::chrono::steady_clock::now();
        const ArchiveInput* archive = m.found.archive;
        try {
            m.grid = ReadTransferGrid(m.found.moduleFile.string(), directory_, heights_, &stop_);
            m.state = State::Read;
        } catch (const ProcessTerminatedException&) {
            m.state = State::Interrupted;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (stop_) {
                m.state = State::Interrupted;
            } else {
                const ToolError e = DescribeReadFailure(
                    failure, m.found.moduleFile,
                    DescribeInArchive(archive, m.found.moduleFile.string()), destination_);
                m.state = State::Failed;
                m.error = staged_.describe(DescribeInArchive(archive, e.what()));
                m.detail = staged_.describe(DescribeInArchive(archive, e.detail()));
                const std::string gone = staged_.destinationGone();
                if (!gone.empty() || IsDestinationFailure(failure)) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (destinationFailure_.empty()) {
                        destinationFailure_ = gone.empty() ? m.error : gone;
                    }
                    halted_ = true;
                }
                if (!skipBroken_) halted_ = true;
            }
        }
        m.seconds = secondsSince(start);
        events_.ended(m);
    }

    std::vector<MosaicMember>& members_;
    const std::string directory_;
    const StagedOutput& staged_;
    const fs::path destination_;
    const HeightRequest heights_;
    const bool skipBroken_;
    ZlStopFlag& stop_;
    MemberEvents& events_;
    std::atomic<size_t> next_{0};
    std::atomic<size_t> done_{0};
    std::atomic<bool> halted_{false};
    std::mutex mutex_;
    std::string destinationFailure_;
};

// The bytes the members waiting to be read take uncompressed, forecast from their cell modules'
// sizes alone (nothing is read): each cell of two bytes in the module, as the USGS wrote them,
// is four uncompressed. A module that cannot be examined counts nothing (its reading says
// why), unless the system failed to examine it: ToolError naming it.
uint64_t memberBytes(const std::vector<MosaicMember>& members) {
    const ZlFileSystem& files = ZlFileSystem::current();
    uint64_t total = 0;
    for (const MosaicMember& m : members) {
        if (m.state != State::Waiting) continue;
        std::wstring pathAndBase;
        if (!sdts::FormPathAndBase(sio_BytesToWide(m.found.moduleFile.string()), pathAndBase)) {
            continue;
        }
        const std::string cells = sio_WideToBytes(pathAndBase + L"CEL0.DDF");
        struct stat st {};
        if (files.status(cells, st)) {
            total += uint64_t(std::max<off_t>(st.st_size, 0)) / 2 * sizeof(float);
        } else if (errno != ENOENT && errno != ENOTDIR) {
            throw ToolError(DescribeInArchive(m.found.archive, cells) +
                            ": cannot look at it: " + SystemErrorText(errno));
        }
    }
    return total;
}

// Throws DestinationError naming destination's directory when the volume of staged has not
// room for needed bytes; what is for tells what they are.
void requireSpace(uint64_t needed, const std::string& what, const fs::path& staged,
                  const fs::path& destination) {
    uint64_t freeBytes = 0;
    const fs::path dir =
        destination.parent_path().empty() ? fs::path(".") : destination.parent_path();
    // Room the volume cannot tell is no room to count on, as for an import.
    if (!ZlSystem::GetFreeDiskSpace(ZlSystem::Utf8ToWide(staged.string()), freeBytes)) {
        throw DestinationError(dir.string() + ": cannot tell the free space for " + what + ": " +
                               SystemErrorText(errno));
    }
    if (needed <= freeBytes) return;
    std::string need;
    std::string free;
    FormatMebibytesApart(needed, freeBytes, need, free);
    throw DestinationError(dir.string() + ": not enough free space for " + what +
                           ": it needs up to " + need + ", " + free + " are free");
}

std::string transfersText(size_t n) {
    return std::to_string(n) + (n == 1 ? " transfer" : " transfers");
}

// The title a member goes by in the mosaic's list: its own, else its name.
std::string titleOf(const MosaicMember& m) {
    const std::string title = m.grid.metadata.get("TITLE");
    return title.empty() ? m.found.name : title;
}

// Members on different vertical datums are not mixed: refused, naming which is on which,
// unless they are all brought to NAVD 1988.
void requireOneVerticalDatum(const std::vector<MosaicMember>& members) {
    // A vector keeps the datums in the order the members bring them, so the message follows the
    // order of the transfers. With A and C on one datum and B on another, the list reads "first:
    // A, C; second: B".
    std::vector<std::pair<ZlVerticalDatum, std::string>> datums;  // each datum, its members
    for (const MosaicMember& m : members) {
        if (m.state != State::Read) continue;
        const ZlVerticalDatum datum = m.grid.heights.datum;
        auto it = std::find_if(datums.begin(), datums.end(),
                               [datum](const auto& d) { return d.first == datum; });
        if (it == datums.end()) {
            datums.emplace_back(datum, m.found.name);
        } else {
            it->second += ", " + m.found.name;
        }
    }
    // No member read, or one datum for all of them, is accepted.
    if (datums.size() < 2) return;
    std::string list;
    for (const auto& [datum, names] : datums) {
        list += (list.empty() ? "" : "; ") + std::string(ZlVerticalDatumName(datum)) + ": " + names;
    }
    throw ToolError("the transfers' heights lie on different vertical datums (" + list +
                    "): give --vertical-datum NAVD88 to bring them all to NAVD 1988");
}

// The mosaic planned over the members read; with skipBroken a member that cannot be brought
// into the mosaic's system is dropped (and marked failed) and the plan made again.
std::unique_ptr<ZlMosaic> planMosaic(std::vector<MosaicMember>& members,
                                     const ZlMosaic::Options& options, bool skipBroken,
                                     std::vector<MosaicMember*>& placed) {
    // Each further pass comes after one Read member was marked Failed, so the loop ends at the
    // latest when none is left.
    for (;;) {
        placed.clear();
        std::vector<ZlMosaic::Member> grids;
        for (MosaicMember& m : members) {
            if (m.state != State::Read) continue;
            ZlMosaic::Member g;
            // The mosaic gets a bare pointer; the member keeps ownership of the cells.
            g.cells = m.grid.cells.get();
            std::copy(m.grid.geoTransform, m.grid.geoTransform + 6, g.geoTransform);
            g.crsWkt = m.grid.crsWkt;
            grids.push_back(g);
            // placed and grids are filled side by side, so index i means the same member in both.
            // The index carried by ZlMosaicMemberError leads back to its member through this.
            placed.push_back(&m);
        }
        // A null result says that no member is left, which the caller turns into its own error.
        if (placed.empty()) return nullptr;
        try {
            return std::make_unique<ZlMosaic>(grids, options, InterruptFlag());
        } catch (const ZlMosaicMemberError& e) {
            MosaicMember& m = *placed.at(e.member());
            const std::string text = m.found.name +
                                     ": cannot be placed in the mosaic: " + e.what() +
                                     (e.ballpark() ? "; --allow-ballpark takes it anyway" : "");
            if (!skipBroken) throw ToolError(text, std::string(e.typeName()) + ": " + e.what());
            // The new state keeps this member out of the next pass, and its error text is what the
            // closing notes print. Emptying the grid gives up its cells at once; the plan that
            // borrowed them was never completed.
            m.state = State::Failed;
            m.error = text;
            m.grid = TransferGrid();
        }
    }
}

}  // namespace

int RunMosaicCommand(const CommandLine& commandLine) {
    const std::unique_ptr<MapSystem> target = ReadTargetSystem(commandLine.target);
    const fs::path destination = commandLine.output;
    const fs::path preview = commandLine.preview;
    const bool overwrite = commandLine.overwrite;
    const ProgressChoice progress = commandLine.progress;
    const HeightRequest heights = HeightsAsked(commandLine, true);
    CheckDestination(destination, overwrite, nullptr);
    if (!preview.empty()) CheckPreviewDestination(preview, destination, overwrite, nullptr);

    const TransferSearch search = SearchTransfers(commandLine.inputs);
    CheckDestination(destination, overwrite, &search.inputs);
    if (!preview.empty()) CheckPreviewDestination(preview, destination, overwrite, &search.inputs);

    std::vector<MosaicMember> members;
    for (const FoundTransfer& found : search.found) {
        MosaicMember m;
        m.found = found;
        if (!found.error.empty()) {
            m.state = State::Failed;
            m.error = found.error;
            m.detail = found.detail;
        }
        members.push_back(std::move(m));
    }
    const auto firstFailure = [&members]() -> const MosaicMember* {
        for (const MosaicMember& m : members) {
            if (m.state == State::Failed) return &m;
        }
        return nullptr;
    };
    if (!commandLine.skipBroken) {
        if (const MosaicMember* failed = firstFailure()) {
            throw ToolError(failed->error, failed->detail);
        }
    }

    // A cell size that cannot work is refused before anything is read or made.
    if (target) {
        std::vector<fs::path> moduleFiles;
        for (const MosaicMember& m : members) {
            if (m.state == State::Waiting) moduleFiles.push_back(m.found.moduleFile);
        }
        CheckResolution(moduleFiles, *target);
    }
    const OutputDirectory directory(destination.parent_path());
    if (!directory.made().empty()) {
        PrintNote(progress, "made the directory " + directory.made().string());
    }
    // The grids wait beside the output, in its private directory (nameless files where the
    // system allows): nothing of them stays whatever happens.
    StagedOutput staged(destination, overwrite, &search.inputs);
    // The readers, the mosaic and its writer poll the flag a signal sets.
    ZlStopFlag& stop = *InterruptFlag();
    const auto start = std::chrono::steady_clock::now();
    const ProgressDisplay::Mode mode = ProgressDisplay::ModeFor(stderr, progress);
    ProgressDisplay display(stderr, mode, ProgressDisplay::TerminalColumns(stderr));

    // Reading.
    size_t toRead = 0;
    for (const MosaicMember& m : members)
        toRead += m.state == State::Waiting;
    // The room first: the members' cells wait uncompressed beside the output (4 bytes a cell),
    // and the GeoTIFF will take about as many bytes again.
    requireSpace(2 * memberBytes(members), "the transfers' uncompressed cells and the GeoTIFF",
                 staged.stagedPath(), destination);
    {
        MemberEvents events(mode == ProgressDisplay::Mode::Json);
        MemberReader reader(members, staged, destination, heights, commandLine.skipBroken, stop,
                            events);
        const size_t workers = WorkerCount(commandLine.jobs, toRead);
        runPolled([&] { reader.run(workers); },
                  [&] {
                      const size_t done = reader.done();
                      display.update(kTaskReading, toRead ? 100.0 * done / toRead : 100.0,
                                     secondsSince(start),
                                     std::to_string(done) + " of " + std::to_string(toRead));
                  });
        ThrowIfInterrupted();
        if (!reader.destinationFailure().empty())
            throw DestinationError(reader.destinationFailure());
    }
    ThrowIfInterrupted();
    if (!commandLine.skipBroken) {
        if (const MosaicMember* failed = firstFailure()) {
            throw ToolError(failed->error, failed->detail);
        }
    }

    if (!heights.toNavd88) requireOneVerticalDatum(members);

    // Planning: the system, the lattice, what is resampled.
    ZlMosaic::Options options;
    if (target) {
        const PrjCoorSys* prj = ReprojectionNet::ProjectionToU(target->projection.get());
        const GeoCoorSys* geo = ReprojectionNet::CoorSysToU(target->coorSys.get());
        options.targetWkt = prj && !prj->IsEmpty() ? prj->GetDefinition() : geo->GetDefinition();
        options.resolutionX = target->coorSys->GetResolutionX();
        options.resolutionY = target->coorSys->GetResolutionY();
    }
    options.allowBallpark = commandLine.target.allowBallpark;
    const int resampling = ResamplingCode(commandLine.target.resampling);
    options.resampling = resampling >= 0 ? resampling : ReprojectionNet::kBilinear;
    const char* resamplingName =
        commandLine.target.resampling.empty() ? "bilinear" : commandLine.target.resampling.c_str();
    std::vector<MosaicMember*> placed;
    const std::unique_ptr<ZlMosaic> mosaic =
        planMosaic(members, options, commandLine.skipBroken, placed);
    if (!mosaic) {
        throw ToolError("none of the " + transfersText(members.size()) +
                        " found could be read; nothing to mosaic");
    }
    display.finish();
    // The room the writing takes, beside what the members' grids took already: the GeoTIFF, as
    // the host forecasts the files it writes, and the members warped onto the lattice, each into
    // an uncompressed grid.
    {
        const uint64_t warped = mosaic->resampledCells() * sizeof(float);
        const uint64_t file = ZlSystem::ForecastSize(
            ImportRules::kRasterKind,
            static_cast<int32_t>(std::min<uint32_t>(mosaic->width(), INT32_MAX)),
            static_cast<int32_t>(std::min<uint32_t>(mosaic->height(), INT32_MAX)));
        requireSpace(file + warped,
                     warped > 0 ? "the GeoTIFF and the uncompressed cells of the transfers it "
                                  "resamples"
                                : "the GeoTIFF",
                     staged.stagedPath(), destination);
    }
    const size_t resampled = mosaic->resampledCount();
    const std::string resampledText = std::to_string(resampled) + " of " +
                                      transfersText(placed.size()) + " resampled into it (" +
                                      resamplingName + ")";
    if (target) {
        if (resampled > 0) {
            PrintNote(progress, "mosaic in " + mosaic->crsName() + ": " + resampledText);
        }
    } else if (mosaic->systemCount() > 1) {
        PrintNote(progress, "the transfers are in " + std::to_string(mosaic->systemCount()) +
                                " coordinate systems: took " + mosaic->crsName() +
                                ", which holds the most cells; " + resampledText);
    } else if (resampled > 0) {
        PrintNote(progress, std::to_string(resampled) + " of " + transfersText(placed.size()) +
                                (resampled == 1 ? " is" : " are") +
                                " not on the mosaic's grid of cells (" + mosaic->crsName() + ", " +
                                FormatNumber(mosaic->geoTransform()[1]) + " x " +
                                FormatNumber(-mosaic->geoTransform()[5]) +
                                "): resampled onto it (" + resamplingName + ")");
    }
    {
        size_t converted = 0;
        std::vector<std::string> from;  // the units converted from, each once
        for (const MosaicMember* m : placed) {
            if (!m->grid.heights.converted()) continue;
            ++converted;
            const std::string& unit = m->grid.heights.sourceUnitType;
            if (std::find(from.begin(), from.end(), unit) == from.end()) from.push_back(unit);
        }
        std::string units;
        for (const std::string& unit : from)
            units += (units.empty() ? "" : ", ") + unit;
        if (converted > 0) {
            PrintNote(progress, std::to_string(converted) + " of " + transfersText(placed.size()) +
                                    " converted from " + units + " to " + heights.unitType);
        }
    }
    for (const auto& [operation, count] : mosaic->datumShifts()) {
        for (const std::string& note : DatumShiftNotes(
                 operation, std::to_string(count) + " of " + transfersText(placed.size())))
            PrintNote(progress, note);
    }
    if (mosaic->cellSizesDiffer()) {
        PrintNote(progress, "the transfers' cell sizes differ: took the finest, " +
                                FormatNumber(mosaic->geoTransform()[1]) + " x " +
                                FormatNumber(-mosaic->geoTransform()[5]));
    }

    // Mosaicking and writing.
    std::vector<const ZlGridMetadata*> descriptions;
    std::vector<const TransferGrid*> grids;
    std::vector<std::string> titles;
    for (const MosaicMember* m : placed) {
        descriptions.push_back(&m->grid.metadata);
        grids.push_back(&m->grid);
        titles.push_back(titleOf(*m));
    }
    ZlGridMetadata metadata = ZlMosaic::mergedMetadata(descriptions, titles);
    DescribeMosaicMembers(metadata, grids, titles);
    ZlTaskText task(kTaskMosaicking);
    std::atomic<double> percent{0.0};
    bool complete = false;
    try {
        runPolled(
            [&] {
                complete =
                    mosaic->write(staged.stagedPath().string(), metadata, &task, &percent, &stop);
            },
            [&] { display.update(task.get(), percent.load(), secondsSince(start)); });
    } catch (...) {
        ThrowIfInterrupted();
        const std::string gone = staged.destinationGone();
        if (!gone.empty()) throw DestinationError(gone);
        const FailureText text = DescribeFailure(std::current_exception());
        const std::string plain =
            text.namesFile ? text.plain : destination.string() + ": " + text.plain;
        throw ToolError(staged.describe(plain), staged.describe(text.detail));
    }
    ThrowIfInterrupted();
    if (!complete) throw Interrupted();
    display.complete(secondsSince(start));
    for (MosaicMember& m : members)
        m.grid = TransferGrid();
    // What the writer knew of the staged file, before it moves.
    const std::string summary = ImportSummary(staged.stagedPath().string(), destination.string());
    staged.commit();

    PrintOutputLine(summary);
    std::fflush(stdout);
    if (mosaic->validPercent() < kMostlyVoidPercent) {
        // Rounded down, so that 99.96 % does not read as all of it.
        const double voidPercent = std::floor((100.0 - mosaic->validPercent()) * 10.0) / 10.0;
        PrintNote(progress, "the mosaic is " + FormatNumber(voidPercent) +
                                " % void: its transfers lie far apart on its grid");
    }
    if (!preview.empty()) {
        const std::string written =
            WritePreviewFile(destination, preview, overwrite, &search.inputs);
        PrintOutputLine(written);
        std::fflush(stdout);
    }
    // The transfers left out, named at the end.
    std::vector<const MosaicMember*> skipped;
    for (const MosaicMember& m : members) {
        if (m.state == State::Failed) skipped.push_back(&m);
    }
    for (const MosaicMember* m : skipped) {
        PrintNote(progress, "left out (--skip-broken): " + m->error);
    }
    if (!skipped.empty()) {
        PrintNote(progress, "the mosaic holds " + std::to_string(placed.size()) + " of " +
                                transfersText(members.size()) + "; the areas of the " +
                                std::to_string(skipped.size()) + " left out are void");
    }
    return ExitStatus::kSuccess;
}
