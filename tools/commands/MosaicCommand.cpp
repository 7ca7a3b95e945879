// mosaic INPUT... --out OUT.tif [--t-srs SRS ...] [--resampling METHOD] [-j N]
// [--skip-broken] [--overwrite] [--preview PNG] [--progress MODE]: every transfer found under
// the inputs (as batch finds them) merged into one GeoTIFF by the engine's mosaic
// (engine::MakeMosaic), the members read through the plug-in's reading path, the file staged
// beside its destination and moved into place once complete.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/FileSystem.h"
#include "base/PathBytes.h"
#include "base/StopFlag.h"
#include "engine/mosaic/MosaicRun.h"
#include "host/ZlSystem.h"
#include "plugin/TransferAccess.h"
#include "plugin/TransferGrid.h"
#include "tools/base/Interrupt.h"
#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"
#include "tools/commands/Commands.h"
#include "tools/commands/ImportJob.h"
#include "tools/commands/Options.h"
#include "tools/commands/ReprojectionCheck.h"
#include "tools/display/FailureText.h"
#include "tools/display/ImportSummary.h"
#include "tools/display/Messages.h"
#include "tools/display/ProgressDisplay.h"
#include "tools/display/ProgressWriter.h"
#include "tools/input/TransferSearch.h"
#include "tools/staging/PreviewFile.h"
#include "tools/staging/StagedOutput.h"

namespace fs = std::filesystem;

namespace {

// A mosaic with less of its cells valid than this is said to be mostly void.
constexpr double kMostlyVoidPercent = 10.0;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string transfersText(size_t n) {
    return std::to_string(n) + (n == 1 ? " transfer" : " transfers");
}

// The members read through the plug-in's reading path, their failures said as the program
// says a failed import's, with the names of the private directory where the grids wait turned
// into the user's (staged: the output, once made).
class TransferReader : public engine::MosaicReader {
public:
    TransferReader(const std::vector<FoundTransfer>& found, const fs::path& destination,
                   const std::optional<StagedOutput>& staged)
        : found_(found), destination_(destination), staged_(staged) {}

    engine::SourceGrid read(size_t i, const std::string& directory,
                            const engine::ImportOptions& options,
                            const base::StopFlag& stop) override {
        return ReadTransferGrid(found_[i].moduleFile.string(), directory, options, &stop);
    }

    bool describe(size_t i, const std::exception_ptr& failure, std::string& text,
                  std::string& detail, std::string& destinationFailure) override {
        const FoundTransfer& found = found_[i];
        const ArchiveInput* archive = found.archive;
        const ToolError e = DescribeReadFailure(
            failure, found.moduleFile, DescribeInArchive(archive, found.moduleFile.string()),
            destination_);
        text = stagedNames(DescribeInArchive(archive, e.what()));
        detail = stagedNames(DescribeInArchive(archive, e.detail()));
        // No member can be read where the destination fails.
        const std::string gone = staged_ ? staged_->destinationGone() : std::string();
        if (gone.empty() && !IsDestinationFailure(failure)) return false;
        destinationFailure = gone.empty() ? text : gone;
        return true;
    }

    // The cells forecast from the cell module's size alone (nothing is read): each cell of two
    // bytes in the module, as the USGS wrote them. A module that cannot be examined counts
    // nothing (its reading says why), unless the system failed to examine it: ToolError naming
    // it.
    uint64_t cells(size_t i) override {
        const FoundTransfer& found = found_[i];
        std::wstring pathAndBase;
        if (!TransferPathAndBase(base::BytesToWide(found.moduleFile.string()), pathAndBase)) {
            return 0;
        }
        const std::string cellModule = base::WideToBytes(pathAndBase + L"CEL0.DDF");
        struct stat st {};
        if (base::FileSystem::current().status(cellModule, st)) {
            return uint64_t(std::max<off_t>(st.st_size, 0)) / 2;
        }
        if (errno == ENOENT || errno == ENOTDIR) return 0;
        throw ToolError(DescribeInArchive(found.archive, cellModule) +
                        ": cannot look at it: " + SystemErrorText(errno));
    }

private:
    std::string stagedNames(const std::string& text) const {
        return staged_ ? staged_->describe(text) : text;
    }

    const std::vector<FoundTransfer>& found_;
    const fs::path destination_;
    const std::optional<StagedOutput>& staged_;
};

// The output: made once the transfers found pass (prepare), and the room its volume has.
class MosaicOutput : public engine::MosaicDestination {
public:
    MosaicOutput(const fs::path& destination, std::function<std::string()> prepare,
                 const std::optional<StagedOutput>& staged)
        : destination_(destination), prepare_(std::move(prepare)), staged_(staged) {}

    std::string path() override { return prepare_(); }

    // Throws DestinationError naming the destination's directory when the staged output's
    // volume has not the room for bytes.
    void requireRoom(uint64_t bytes, const std::string& what) override {
        uint64_t freeBytes = 0;
        const fs::path dir =
            destination_.parent_path().empty() ? fs::path(".") : destination_.parent_path();
        // Room the volume cannot tell is no room to count on, as for an import.
        if (!ZlSystem::GetFreeDiskSpace(ZlSystem::Utf8ToWide(staged_->stagedPath().string()),
                                        freeBytes)) {
            throw DestinationError(dir.string() + ": cannot tell the free space for " + what +
                                   ": " + SystemErrorText(errno));
        }
        if (bytes <= freeBytes) return;
        std::string need;
        std::string free;
        FormatMebibytesApart(bytes, freeBytes, need, free);
        throw DestinationError(dir.string() + ": not enough free space for " + what +
                               ": it needs up to " + need + ", " + free + " are free");
    }

private:
    const fs::path destination_;
    const std::function<std::string()> prepare_;
    const std::optional<StagedOutput>& staged_;
};

// What the mosaic shows on standard error: its phases, the members' events (json mode) and
// its notes.
class MosaicDisplay : public engine::MosaicObserver {
public:
    MosaicDisplay(const std::vector<FoundTransfer>& found, ProgressChoice progress)
        : found_(found),
          progress_(progress),
          mode_(ProgressDisplay::ModeFor(stderr, progress)),
          display_(stderr, mode_, ProgressDisplay::TerminalColumns(stderr)),
          start_(std::chrono::steady_clock::now()) {}

    // The members' events come one line at a time from the reading threads (the writer keeps
    // them whole and in order).
    void started(size_t member) override {
        if (mode_ != ProgressDisplay::Mode::Json) return;
        progress_writer::Write(
            stderr, JsonLine({{"transfer", found_[member].name}, {"event", "start"}}) + "\n",
            progress_writer::Line::Event);
    }
    void ended(size_t member, const engine::MosaicMemberEnd& end) override {
        if (mode_ != ProgressDisplay::Mode::Json) return;
        const char* result = end.result == engine::MosaicMemberEnd::Read     ? "ok"
                             : end.result == engine::MosaicMemberEnd::Failed ? "failed"
                                                                             : "interrupted";
        nlohmann::ordered_json j{
            {"transfer", found_[member].name}, {"event", "end"}, {"result", result}};
        j["seconds"] = static_cast<double>(static_cast<long>(end.seconds * 100 + 0.5)) / 100;
        if (end.result == engine::MosaicMemberEnd::Failed) j["reason"] = end.error;
        progress_writer::Write(stderr, JsonLine(j) + "\n", progress_writer::Line::Event);
    }
    void progress(const std::string& task, double percent, const std::string& count) override {
        display_.update(task, percent, seconds(), count);
    }
    void readingEnded() override { display_.finish(); }
    void note(const std::string& text) override { PrintNote(progress_, text); }

    void complete() { display_.complete(seconds()); }

private:
    double seconds() const { return secondsSince(start_); }

    const std::vector<FoundTransfer>& found_;
    const ProgressChoice progress_;
    const ProgressDisplay::Mode mode_;
    ProgressDisplay display_;
    const std::chrono::steady_clock::time_point start_;
};

}  // namespace

int RunMosaicCommand(const CommandLine& commandLine) {
    const engine::MosaicOptions options = MosaicOptionsOf(commandLine);
    const fs::path destination = commandLine.output;
    const fs::path preview = options.import.preview.path;
    const bool overwrite = commandLine.overwrite;
    const ProgressChoice progress = commandLine.progress;
    CheckDestination(destination, overwrite, nullptr);
    if (!preview.empty()) CheckPreviewDestination(preview, destination, overwrite, nullptr);

    const TransferSearch search = SearchTransfers(commandLine.inputs);
    CheckDestination(destination, overwrite, &search.inputs);
    if (!preview.empty()) CheckPreviewDestination(preview, destination, overwrite, &search.inputs);
    std::vector<engine::MosaicSource> sources;
    for (const FoundTransfer& found : search.found)
        sources.push_back({found.name, found.error, found.detail});

    // Once the transfers found pass: a cell size that cannot work is refused before anything
    // is read or made; then the directory, and the private one beside the output where the
    // grids wait (nameless files where the system allows), which nothing of them outlives.
    std::optional<OutputDirectory> directory;
    std::optional<StagedOutput> staged;
    const auto prepare = [&]() -> std::string {
        if (options.import.target.reprojects()) {
            std::vector<fs::path> moduleFiles;
            for (const FoundTransfer& found : search.found) {
                if (found.error.empty()) moduleFiles.push_back(found.moduleFile);
            }
            CheckResolution(moduleFiles, options.import.target);
        }
        directory.emplace(destination.parent_path());
        if (!directory->made().empty()) {
            PrintNote(progress, "made the directory " + directory->made().string());
        }
        staged.emplace(destination, overwrite, &search.inputs);
        return staged->stagedPath().string();
    };

    TransferReader reader(search.found, destination, staged);
    MosaicOutput output(destination, prepare, staged);
    MosaicDisplay display(search.found, progress);
    engine::MosaicOutcome outcome;
    try {
        // The readers, the mosaic and its writer poll the flag a signal sets.
        outcome = engine::MakeMosaic(sources, options, reader, display, *InterruptFlag(), output);
    } catch (const engine::MosaicError& e) {
        throw ToolError(e.message(), e.detail());
    } catch (const engine::MosaicDestinationError& e) {
        ThrowIfInterrupted();
        throw DestinationError(e.message());
    } catch (const engine::MosaicWriteError& e) {
        ThrowIfInterrupted();
        const std::string gone = staged->destinationGone();
        if (!gone.empty()) throw DestinationError(gone);
        const FailureText text = DescribeFailure(e.inner());
        const std::string plain =
            text.namesFile ? text.plain : destination.string() + ": " + text.plain;
        throw ToolError(staged->describe(plain), staged->describe(text.detail));
    }
    ThrowIfInterrupted();
    if (outcome.interrupted) throw Interrupted();
    display.complete();
    // What the writer knew of the staged file, before it moves.
    const std::string summary = ImportSummary(staged->stagedPath().string(), destination.string());
    staged->commit();

    PrintOutputLine(summary);
    std::fflush(stdout);
    if (outcome.validPercent < kMostlyVoidPercent) {
        // Rounded down, so that 99.96 % does not read as all of it.
        const double voidPercent = std::floor((100.0 - outcome.validPercent) * 10.0) / 10.0;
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
    for (const std::string& reason : outcome.reasons)
        PrintNote(progress, "left out (--skip-broken): " + reason);
    if (!outcome.leftOut.empty()) {
        PrintNote(progress, "the mosaic holds " + std::to_string(outcome.placed) + " of " +
                                transfersText(sources.size()) + "; the areas of the " +
                                std::to_string(outcome.leftOut.size()) + " left out are void");
    }
    return ExitStatus::kSuccess;
}
