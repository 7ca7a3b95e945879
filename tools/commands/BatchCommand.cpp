// batch INPUT... --out DIR [-j N] [--t-srs SRS ...] [--overwrite | --skip-existing]
// [--previews] [--progress MODE]: every transfer found under the inputs into DIR as
// PREFIX.tif, N imports at a time, by the engine's batch (engine::PlanBatch, engine::RunBatch)
// through the program's import of one transfer (RunImport).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/batch/Batch.h"
#include "tools/base/Interrupt.h"
#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"
#include "tools/commands/Commands.h"
#include "tools/commands/ImportJob.h"
#include "tools/commands/Options.h"
#include "tools/commands/ReprojectionCheck.h"
#include "tools/display/BatchProgress.h"
#include "tools/display/FailureText.h"
#include "tools/display/Messages.h"
#include "tools/input/ArchiveInput.h"
#include "tools/input/InputFiles.h"
#include "tools/input/TransferNames.h"
#include "tools/input/TransferSearch.h"
#include "tools/staging/PreviewFile.h"
#include "tools/staging/StagedOutput.h"

namespace fs = std::filesystem;
using engine::BatchItem;
using engine::BatchResult;

namespace {

// The names' column is as wide as the widest name up to this many columns; a longer name
// is shown whole but widens only its own row.
constexpr size_t kNameColumns = 64;

const char* resultName(BatchResult r) {
    switch (r) {
        case BatchResult::NotStarted:
            return "not started";
        case BatchResult::Imported:
            return "ok";
        case BatchResult::Skipped:
            return "skipped";
        case BatchResult::Failed:
            return "failed";
        case BatchResult::Interrupted:
            return "interrupted";
    }
    return "";
}

// 2nd, 3rd, 11th, 22nd, ...
std::string ordinal(int n) {
    const int tens = n % 100;
    const int ones = n % 10;
    const char* suffix = (tens >= 11 && tens <= 13) ? "th"
                         : ones == 1                ? "st"
                         : ones == 2                ? "nd"
                         : ones == 3                ? "rd"
                                                    : "th";
    return std::to_string(n) + suffix;
}

// The sources as the batch plans them: each output named after its transfer's prefix (an
// empty prefix takes the directory's name, then "transfer"); a transfer found broken has none.
std::vector<engine::BatchSource> sourcesOf(const TransferSearch& search) {
    std::vector<engine::BatchSource> sources;
    for (const FoundTransfer& found : search.found) {
        engine::BatchSource source;
        source.failure = found.error;
        source.detail = found.detail;
        const fs::path& moduleFile = found.moduleFile;
        if (!moduleFile.empty()) {
            std::string module;
            SplitModuleName(moduleFile.filename().string(), source.prefix, module);
            if (source.prefix.empty()) source.prefix = moduleFile.parent_path().filename().string();
            if (source.prefix.empty()) source.prefix = "transfer";
        }
        sources.push_back(source);
    }
    return sources;
}

// What the batch tells of its items, knowing the transfers they came from.
class BatchTexts {
public:
    explicit BatchTexts(const TransferSearch& search) : search_(search) {}

    const FoundTransfer& found(const BatchItem& item) const { return search_.found[item.source]; }
    const std::string& name(const BatchItem& item) const { return found(item).name; }

    // The reason of a failure for the table and the end line: the error without the
    // transfer's directory, which the row names already. Cut to fit only where a person reads
    // it on a terminal.
    std::string shortReason(const BatchItem& item) const {
        std::string text = item.error;
        const std::string& directory = found(item).directory;
        if (!directory.empty()) text = ReplaceAll(text, directory + "/", "");
        return text;
    }

    BatchProgress::End endOf(const BatchItem& item) const {
        BatchProgress::End end;
        end.result = resultName(item.result);
        end.seconds = item.seconds;
        if (item.result == BatchResult::Imported || item.result == BatchResult::Skipped) {
            end.output = item.output.string();
        }
        if (item.result == BatchResult::Failed) {
            end.reason = shortReason(item);
            end.error = item.error;
        }
        return end;
    }

private:
    const TransferSearch& search_;
};

// The output column: the GeoTIFF, said to be renamed when its prefix came before; with the
// preview a skipped import made.
std::string outputText(const BatchItem& item) {
    std::string text = item.output.string();
    if (item.use > 1) text += " (" + ordinal(item.use) + " transfer of its prefix)";
    if (item.previewOnly) text += " (made " + item.preview.filename().string() + ")";
    return text;
}

// The import of one item as the program imports one transfer, its failures in the program's
// words; all the outputs staged in one private directory the batch shares.
class Importer : public engine::BatchImporter {
public:
    Importer(const engine::BatchOptions& options, const BatchTexts& texts, const InputFiles& inputs,
             BatchProgress& display, const fs::path& outDir)
        : options_(options),
          texts_(texts),
          inputs_(inputs),
          display_(display),
          staging_(outDir.empty() ? fs::path(".") : outDir) {}

    engine::BatchImportEnd import(BatchItem& item) override {
        const FoundTransfer& found = texts_.found(item);
        ImportRequest request;
        request.moduleFile = found.moduleFile;
        request.destination = item.output;
        request.overwrite = options_.overwrite;
        request.options = options_.import;
        request.inputs = &inputs_;
        const ArchiveInput* archive = found.archive;
        request.describe = [archive](const std::string& text) {
            return DescribeInArchive(archive, text);
        };
        request.sourceName = DescribeInArchive(archive, found.moduleFile.string());
        request.notes = &item.notes;
        request.staging = &staging_;
        try {
            if (options_.previews) {
                CheckPreviewDestination(item.preview, item.output, options_.overwrite, &inputs_);
            }
            RunImport(request, [&](const std::string& task, double percent) {
                display_.progress(found.name, task, percent);
            });
            if (options_.previews) {
                WritePreviewFile(item.output, item.preview, options_.import.preview.maxSide,
                                 options_.overwrite, &inputs_, &staging_);
            }
            return {};
        } catch (const Interrupted&) {
            return {engine::BatchImportEnd::Interrupted, {}, {}};
        } catch (const OutputExists& e) {
            return {engine::BatchImportEnd::Exists, e.what(), e.detail()};
        } catch (const DestinationError& e) {
            return {engine::BatchImportEnd::DestinationFailed, e.what(), e.detail()};
        } catch (...) {
            const FailureText text = DescribeFailure(std::current_exception());
            return {engine::BatchImportEnd::Failed, text.plain, text.detail};
        }
    }

    // The picture an existing GeoTIFF lacks (--skip-existing --previews).
    engine::BatchImportEnd preview(const BatchItem& item) override {
        try {
            WritePreviewFile(item.output, item.preview, options_.import.preview.maxSide, false,
                             &inputs_, &staging_);
            return {};
        } catch (const Interrupted&) {
            return {engine::BatchImportEnd::Interrupted, {}, {}};
        } catch (...) {
            const FailureText text = DescribeFailure(std::current_exception());
            return {engine::BatchImportEnd::Failed, text.plain, text.detail};
        }
    }

private:
    const engine::BatchOptions& options_;
    const BatchTexts& texts_;
    const InputFiles& inputs_;
    BatchProgress& display_;
    // One private directory for every output of the batch (all go into the one directory).
    StagingArea staging_;
};

// The start and end lines of the imports.
class Observer : public engine::BatchObserver {
public:
    Observer(const BatchTexts& texts, BatchProgress& display) : texts_(texts), display_(display) {}
    void started(const BatchItem& item) override { display_.started(texts_.name(item)); }
    void ended(const BatchItem& item) override {
        display_.ended(texts_.name(item), texts_.endOf(item));
    }

private:
    const BatchTexts& texts_;
    BatchProgress& display_;
};

// The table on standard output, its columns aligned by the width the names take on a
// terminal (names need not be ASCII), names, outputs and reasons shown escaped.
void printTable(const std::vector<BatchItem>& items, const BatchTexts& texts, bool terminal) {
    size_t nameWidth = DisplayWidth("transfer");
    for (const BatchItem& item : items) {
        const size_t width = DisplayWidth(ShownText(texts.name(item)));
        if (width <= kNameColumns) nameWidth = std::max(nameWidth, width);
    }
    const auto row = [&](const std::string& name, const std::string& result,
                         const std::string& seconds, const std::string& last) {
        char middle[64];
        std::snprintf(middle, sizeof middle, "  %-11s  %8s  ", result.c_str(), seconds.c_str());
        std::string line = PadToWidth(ShownText(name), nameWidth) + middle + last;
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        std::printf("%s\n", line.c_str());
    };
    row("transfer", "result", "seconds", "output or reason");
    for (const BatchItem& item : items) {
        const bool ran = item.result == BatchResult::Imported || item.seconds > 0.0;
        char seconds[32] = "-";
        if (ran) std::snprintf(seconds, sizeof seconds, "%.2f", item.seconds);
        std::string last = "-";
        if (item.result == BatchResult::Imported || item.result == BatchResult::Skipped) {
            last = ShownText(outputText(item));
        } else if (item.result == BatchResult::Failed) {
            const std::string reason = ShownText(texts.shortReason(item));
            last = terminal ? FitToWidth(reason, kBatchReasonColumns) : reason;
        }
        row(texts.name(item), resultName(item.result), seconds, last);
    }
    std::fflush(stdout);
}

// A --resolution that cannot work for the first transfer to import ends the batch before it
// starts (each import checks its own transfer again).
void checkFirstResolution(const std::vector<BatchItem>& items, const BatchTexts& texts,
                          const engine::ImportOptions::TargetGrid& target) {
    if (!target.reprojects()) return;
    for (const BatchItem& item : items) {
        if (item.result != BatchResult::NotStarted) continue;
        CheckResolution({texts.found(item).moduleFile}, target);
        return;
    }
}

// Each distinct note of the imports, once, in the order the transfers were found.
void printNotes(const std::vector<BatchItem>& items, ProgressChoice progress) {
    std::set<std::string> said;
    for (const BatchItem& item : items) {
        for (const std::string& note : item.notes) {
            if (said.insert(note).second) PrintNote(progress, note);
        }
    }
}

}  // namespace

int RunBatchCommand(const CommandLine& commandLine) {
    // A text the host cannot read ends the batch here.
    const engine::BatchOptions options = BatchOptionsOf(commandLine);
    const fs::path outDir = commandLine.output;
    std::error_code ec;
    const fs::file_status outStatus = fs::status(outDir, ec);
    if (fs::exists(outStatus) && !fs::is_directory(outStatus)) {
        throw ToolError(outDir.string() +
                        ": exists and is not a directory; --out names the "
                        "directory to write the GeoTIFFs into");
    }

    const TransferSearch search = SearchTransfers(commandLine.inputs);
    const BatchTexts texts(search);
    std::vector<BatchItem> items = engine::PlanBatch(sourcesOf(search), outDir, options);
    size_t toRun = 0;
    for (BatchItem& item : items) {
        if (item.existed) {
            item.error = ExistsAlreadyText(item.output, ", or --skip-existing to keep it");
        }
        toRun += item.result == BatchResult::NotStarted ||
                 (item.result == BatchResult::Skipped && item.previewOnly);
    }

    checkFirstResolution(items, texts, options.import.target);

    // Made only when there is something to write into it; removed again if it stays empty.
    std::unique_ptr<OutputDirectory> directory;
    if (toRun > 0) {
        directory = std::make_unique<OutputDirectory>(outDir);
        if (!directory->made().empty()) {
            PrintNote(commandLine.progress, "made the directory " + directory->made().string());
        }
    }

    const ProgressDisplay::Mode mode = ProgressDisplay::ModeFor(stderr, commandLine.progress);
    engine::BatchOutcome outcome;
    {
        BatchProgress display(stderr, mode, ProgressDisplay::TerminalColumns(stderr), items.size());
        // What ended before any import (archives refused, outputs skipped or refused) is told
        // first; a skipped output whose picture is to be made ends when it is made.
        for (const BatchItem& item : items) {
            if (item.result != BatchResult::NotStarted && !item.previewOnly) {
                display.ended(texts.name(item), texts.endOf(item));
            }
        }
        if (toRun > 0) {
            Importer importer(options, texts, search.inputs, display, outDir);
            Observer observer(texts, display);
            outcome = engine::RunBatch(items, options, importer, observer, *InterruptFlag());
        }
    }
    if (!outcome.destinationFailure.empty()) {
        // Every import into DIR would fail alike: one message, and the table only when some
        // outputs were written or kept before.
        size_t done = 0;
        for (const BatchItem& item : items)
            done += item.result == BatchResult::Imported || item.result == BatchResult::Skipped;
        if (done > 0) printTable(items, texts, ::isatty(::fileno(stdout)) != 0);
        throw ToolError(outcome.destinationFailure + "; the batch stopped (" +
                            std::to_string(done) + " of " + std::to_string(items.size()) +
                            " transfers imported or kept)",
                        outcome.destinationDetail);
    }

    printNotes(items, commandLine.progress);
    printTable(items, texts, ::isatty(::fileno(stdout)) != 0);
    // A prefix met again gives PREFIX-2.tif, ...: said once, with the transfers it names.
    std::map<std::string, std::vector<const BatchItem*>> byPrefix;
    for (const BatchItem& item : items) {
        if (!item.output.empty()) byPrefix[item.prefix].push_back(&item);
    }
    for (const auto& [prefix, sharing] : byPrefix) {
        if (sharing.size() < 2) continue;
        std::string which;
        for (const BatchItem* item : sharing) {
            which += (which.empty() ? "" : ", ") + texts.name(*item) + " as " +
                     item->output.filename().string();
        }
        PrintNote(commandLine.progress, std::to_string(sharing.size()) +
                                            " transfers have the prefix " + prefix + ": " + which);
    }
    std::vector<const BatchItem*> failed;
    for (const BatchItem& item : items) {
        if (item.result == BatchResult::Failed) failed.push_back(&item);
    }
    for (const BatchItem* item : failed) {
        PrintError(commandLine.progress, item->error, item->detail, commandLine.verbose);
    }
    ThrowIfInterrupted();
    if (failed.empty()) return ExitStatus::kSuccess;
    std::string names;
    for (const BatchItem* item : failed)
        names += (names.empty() ? "" : ", ") + texts.name(*item);
    throw ToolError(std::to_string(failed.size()) + " of " + std::to_string(items.size()) +
                    " transfers failed: " + names);
}
