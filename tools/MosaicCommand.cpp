// mosaic INPUT... --out OUT.tif [--t-srs SRS ...] [--resampling METHOD] [-j N]
// [--skip-broken] [--overwrite] [--preview PNG] [--progress MODE]: every transfer found under
// the inputs (as batch finds them) merged into one GeoTIFF. The members
// are read N at a time into uncompressed grids beside the output, then placed by the host's
// mosaic (cell for cell where they share its system and lattice, resampled otherwise, the
// first member holding a cell winning) and written in the store's profile.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/ProcessTerminatedException.h"
#include "base/StopFlag.h"
#include "base/TaskText.h"
#include "engine/TaskTexts.h"
#include "engine/crs/CoordinateOperation.h"
#include "engine/mosaic/Mosaic.h"
#include "engine/mosaic/MosaicMetadata.h"
#include "plugin/TransferGrid.h"
#include "tools/Commands.h"
#include "tools/FailureText.h"
#include "tools/ImportJob.h"
#include "tools/ImportSummary.h"
#include "tools/Messages.h"
#include "tools/Options.h"
#include "tools/PreviewFile.h"
#include "tools/ProgressDisplay.h"
#include "tools/ReprojectionCheck.h"
#include "tools/StagedOutput.h"
#include "tools/Workers.h"
#include "tools/base/Interrupt.h"
#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"
#include "tools/input/TransferSearch.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);
// A mosaic with less of its cells valid than this is said to be mostly void.
constexpr double kMostlyVoidPercent = 10.0;

enum class State { Waiting, Read, Failed, Interrupted };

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
        while (!finished.wait_for(lock, kPollInterval, [&] { return done; })) {
            lock.unlock();
            poll();
            lock.lock();
        }
    }
    worker.join();
    poll();
    if (failure) std::rethrow_exception(failure);
}

// The json events of the members, one line at a time from the reading threads.
class MemberEvents {
public:
    explicit MemberEvents(bool json) : json_(json) {}
    void started(const std::string& name) {
        if (!json_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        PrintLine(JsonLine({{"transfer", name}, {"event", "start"}}));
    }
    void ended(const MosaicMember& m) {
        if (!json_) return;
        const char* result = m.state == State::Read     ? "ok"
                             : m.state == State::Failed ? "failed"
                                                        : "interrupted";
        nlohmann::ordered_json j{{"transfer", m.found.name}, {"event", "end"}, {"result", result}};
        j["seconds"] = static_cast<double>(static_cast<long>(m.seconds * 100 + 0.5)) / 100;
        if (m.state == State::Failed) j["reason"] = m.error;
        std::lock_guard<std::mutex> lock(mutex_);
        PrintLine(JsonLine(j));
    }

private:
    bool json_;
    std::mutex mutex_;
};

// Reads the members, workers at a time, into raw grids in directory. Without skipBroken the
// first failure stops the others.
class MemberReader {
public:
    MemberReader(std::vector<MosaicMember>& members, const std::string& directory,
                 const fs::path& destination, const engine::ImportOptions& options, bool skipBroken,
                 base::StopFlag& stop, MemberEvents& events)
        : members_(members),
          directory_(directory),
          destination_(destination),
          options_(options),
          skipBroken_(skipBroken),
          stop_(stop),
          events_(events) {}

    void run(size_t workers) {
        RunOnWorkers(workers, [this] { work(); });
    }
    size_t done() const { return done_; }

private:
    void work() {
        for (size_t i = next_++; i < members_.size(); i = next_++) {
            MosaicMember& m = members_[i];
            if (m.state != State::Waiting) continue;
            if (stop_ || halted_) {
                m.state = State::Interrupted;
                continue;
            }
            readOne(m);
            ++done_;
        }
    }

    void readOne(MosaicMember& m) {
        events_.started(m.found.name);
        const auto start = std::chrono::steady_clock::now();
        const ArchiveInput* archive = m.found.archive;
        try {
            m.grid = ReadTransferGrid(m.found.moduleFile.string(), directory_, options_, &stop_);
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
                m.error = DescribeInArchive(archive, e.what());
                m.detail = DescribeInArchive(archive, e.detail());
                if (!skipBroken_) halted_ = true;
            }
        }
        m.seconds = secondsSince(start);
        events_.ended(m);
    }

    std::vector<MosaicMember>& members_;
    const std::string directory_;
    const fs::path destination_;
    const engine::ImportOptions options_;
    const bool skipBroken_;
    base::StopFlag& stop_;
    MemberEvents& events_;
    std::atomic<size_t> next_{0};
    std::atomic<size_t> done_{0};
    std::atomic<bool> halted_{false};
};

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
    std::vector<std::pair<engine::VerticalDatum, std::string>> datums;  // each datum, its members
    for (const MosaicMember& m : members) {
        if (m.state != State::Read) continue;
        const engine::VerticalDatum datum = m.grid.heights.datum;
        auto it = std::find_if(datums.begin(), datums.end(),
                               [datum](const auto& d) { return d.first == datum; });
        if (it == datums.end()) {
            datums.emplace_back(datum, m.found.name);
        } else {
            it->second += ", " + m.found.name;
        }
    }
    if (datums.size() < 2) return;
    std::string list;
    for (const auto& [datum, names] : datums) {
        list += (list.empty() ? "" : "; ") + std::string(engine::VerticalDatumName(datum)) + ": " +
                names;
    }
    throw ToolError("the transfers' heights lie on different vertical datums (" + list +
                    "): give --vertical-datum NAVD88 to bring them all to NAVD 1988");
}

// The mosaic planned over the members read; with skipBroken a member that cannot be brought
// into the mosaic's system is dropped (and marked failed) and the plan made again.
std::unique_ptr<engine::Mosaic> planMosaic(std::vector<MosaicMember>& members,
                                           const engine::ImportOptions& options, bool skipBroken,
                                           std::vector<MosaicMember*>& placed) {
    for (;;) {
        placed.clear();
        std::vector<engine::Mosaic::Member> grids;
        for (MosaicMember& m : members) {
            if (m.state != State::Read) continue;
            engine::Mosaic::Member g;
            g.cells = m.grid.cells.get();
            std::copy(m.grid.geoTransform, m.grid.geoTransform + 6, g.geoTransform);
            g.crsWkt = m.grid.crsWkt;
            grids.push_back(g);
            placed.push_back(&m);
        }
        if (placed.empty()) return nullptr;
        try {
            return std::make_unique<engine::Mosaic>(grids, options, InterruptFlag());
        } catch (const engine::MosaicMemberError& e) {
            MosaicMember& m = *placed.at(e.member());
            const std::string text = m.found.name +
                                     ": cannot be placed in the mosaic: " + e.what() +
                                     (e.ballpark() ? "; --allow-ballpark takes it anyway" : "");
            if (!skipBroken) throw ToolError(text, std::string(e.typeName()) + ": " + e.what());
            m.state = State::Failed;
            m.error = text;
            m.grid = TransferGrid();
        }
    }
}

}  // namespace

int RunMosaicCommand(const CommandLine& commandLine) {
    const engine::MosaicOptions options = MosaicOptionsOf(commandLine);
    const engine::ImportOptions::TargetGrid& target = options.import.target;
    const fs::path destination = commandLine.output;
    const fs::path preview = options.import.preview.path;
    const bool overwrite = commandLine.overwrite;
    const ProgressChoice progress = commandLine.progress;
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
    if (target.reprojects()) {
        std::vector<fs::path> moduleFiles;
        for (const MosaicMember& m : members) {
            if (m.state == State::Waiting) moduleFiles.push_back(m.found.moduleFile);
        }
        CheckResolution(moduleFiles, target);
    }
    const OutputDirectory directory(destination.parent_path());
    if (!directory.made().empty()) {
        PrintNote(progress, "made the directory " + directory.made().string());
    }
    // The grids wait beside the output, in its private directory (nameless files where the
    // system allows): nothing of them stays whatever happens.
    StagedOutput staged(destination, overwrite, &search.inputs);
    // The readers, the mosaic and its writer poll the flag a signal sets.
    base::StopFlag& stop = *InterruptFlag();
    const auto start = std::chrono::steady_clock::now();
    const ProgressDisplay::Mode mode = ProgressDisplay::ModeFor(stderr, progress);
    ProgressDisplay display(stderr, mode, ProgressDisplay::TerminalColumns(stderr));

    // Reading.
    size_t toRead = 0;
    for (const MosaicMember& m : members)
        toRead += m.state == State::Waiting;
    {
        MemberEvents events(mode == ProgressDisplay::Mode::Json);
        MemberReader reader(members, staged.stagedPath().parent_path().string(), destination,
                            options.import, options.skipBroken, stop, events);
        const size_t workers = WorkerCount(options.jobs, toRead);
        runPolled([&] { reader.run(workers); },
                  [&] {
                      const size_t done = reader.done();
                      display.update(engine::kTaskReading, toRead ? 100.0 * done / toRead : 100.0,
                                     secondsSince(start),
                                     std::to_string(done) + " of " + std::to_string(toRead));
                  });
    }
    ThrowIfInterrupted();
    if (!options.skipBroken) {
        if (const MosaicMember* failed = firstFailure()) {
            throw ToolError(failed->error, failed->detail);
        }
    }

    if (!options.import.heights.toNavd88) requireOneVerticalDatum(members);

    // Planning: the system, the lattice, what is resampled.
    const std::string& resamplingName = ResamplingName(options.import.warp.resampling);
    std::vector<MosaicMember*> placed;
    const std::unique_ptr<engine::Mosaic> mosaic =
        planMosaic(members, options.import, options.skipBroken, placed);
    if (!mosaic) {
        throw ToolError("none of the " + transfersText(members.size()) +
                        " found could be read; nothing to mosaic");
    }
    display.finish();
    const size_t resampled = mosaic->resampledCount();
    const std::string resampledText = std::to_string(resampled) + " of " +
                                      transfersText(placed.size()) + " resampled into it (" +
                                      resamplingName + ")";
    if (target.reprojects()) {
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
                                    " converted from " + units + " to " +
                                    options.import.heights.unit);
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
    std::vector<std::string> titles;
    std::vector<engine::MosaicMemberFacts> facts;
    for (const MosaicMember* m : placed)
        titles.push_back(titleOf(*m));
    for (size_t i = 0; i < placed.size(); ++i)
        facts.push_back({titles[i], &placed[i]->grid.metadata, &placed[i]->grid.heights});
    const engine::GridMetadata metadata = engine::MosaicMetadata(facts);
    base::TaskText task(engine::kTaskMosaicking);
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
        const std::string written = WritePreviewFile(
            destination, preview, options.import.preview.maxSide, overwrite, &search.inputs);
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
