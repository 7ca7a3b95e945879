// batch INPUT... --out DIR [-j N] [--t-srs SRS ...] [--overwrite | --skip-existing]
// [--previews] [--progress MODE]: every transfer found under the inputs into DIR as
// PREFIX.tif, N imports at a time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "plugin/TransferGrid.h"
#include "tools/BatchProgress.h"
#include "tools/Commands.h"
#include "tools/FailureText.h"
#include "tools/ImportJob.h"
#include "tools/Messages.h"
#include "tools/Options.h"
#include "tools/PreviewFile.h"
#include "tools/ReprojectionCheck.h"
#include "tools/StagedOutput.h"
#include "tools/Workers.h"
#include "tools/base/Interrupt.h"
#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"
#include "tools/input/ArchiveInput.h"
#include "tools/input/InputFiles.h"
#include "tools/input/TransferNames.h"
#include "tools/input/TransferSearch.h"

namespace fs = std::filesystem;

namespace {

// The names' column is as wide as the widest name up to this many columns; a longer name
// is shown whole but widens only its own row.
constexpr size_t kNameColumns = 64;

enum class Result { NotStarted, Imported, Skipped, Failed, Interrupted };

const char* resultName(Result r) {
    switch (r) {
        case Result::NotStarted:
            return "not started";
        case Result::Imported:
            return "ok";
        case Result::Skipped:
            return "skipped";
        case Result::Failed:
            return "failed";
        case Result::Interrupted:
            return "interrupted";
    }
    return "";
}

struct BatchItem {
    FoundTransfer found;
    fs::path output;
    fs::path preview;  // --previews: PREFIX.png beside the output
    Result result = Result::NotStarted;
    bool previewOnly = false;  // skipped, but --previews and its picture is missing
    std::string prefix;        // the output's prefix
    int use = 1;               // 2 for the second transfer of its prefix (PREFIX-2.tif), ...
    double seconds = 0.0;
    std::string error;               // the whole error line's text
    std::string detail;              // what the layers reported, for --verbose
    std::vector<std::string> notes;  // on the reprojection's datum shift
};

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

std::vector<BatchItem> itemsOf(const TransferSearch& search) {
    std::vector<BatchItem> items;
    for (const FoundTransfer& found : search.found) {
        BatchItem item;
        item.found = found;
        if (!found.error.empty()) {
            item.result = Result::Failed;
            item.error = found.error;
            item.detail = found.detail;
        }
        items.push_back(item);
    }
    return items;
}

// PREFIX.tif in the output directory; a prefix met again gets -2, -3, ... so that no import
// replaces another's output, skipping the names other transfers' own prefixes give (a transfer
// AAAA-2 beside two AAAA keeps AAAA-2.tif, the second AAAA gets AAAA-3.tif). An empty prefix
// takes the directory's name.
void nameOutputs(std::vector<BatchItem>& items, const fs::path& outDir) {
    std::vector<std::string> prefixes(items.size());
    std::set<std::string> stems;  // the names taken: first every prefix's own
    for (size_t i = 0; i < items.size(); ++i) {
        const fs::path& moduleFile = items[i].found.moduleFile;
        if (moduleFile.empty()) continue;
        std::string module;
        SplitModuleName(moduleFile.filename().string(), prefixes[i], module);
        if (prefixes[i].empty()) prefixes[i] = moduleFile.parent_path().filename().string();
        if (prefixes[i].empty()) prefixes[i] = "transfer";
        stems.insert(prefixes[i]);
    }
    std::map<std::string, int> uses;
    for (size_t i = 0; i < items.size(); ++i) {
        BatchItem& item = items[i];
        const std::string& prefix = prefixes[i];
        if (prefix.empty()) continue;
        const int use = ++uses[prefix];
        std::string stem = prefix;
        if (use > 1) {
            int n = use;
            do {
                stem = prefix + "-" + std::to_string(n++);
            } while (!stems.insert(stem).second);
        }
        item.prefix = prefix;
        item.use = use;
        item.output = outDir / (stem + ".tif");
        item.preview = outDir / (stem + ".png");
    }
}

// The reason of a failure for the table and the end line: the error without the transfer's
// directory, which the row names already. Cut to fit only where a person reads it on a
// terminal.
std::string shortReason(const BatchItem& item) {
    std::string text = item.error;
    const std::string& directory = item.found.directory;
    if (!directory.empty()) text = ReplaceAll(text, directory + "/", "");
    return text;
}

// The output column: the GeoTIFF, said to be renamed when its prefix came before; with the
// preview a skipped import made.
std::string outputText(const BatchItem& item) {
    std::string text = item.output.string();
    if (item.use > 1) text += " (" + ordinal(item.use) + " transfer of its prefix)";
    if (item.previewOnly) text += " (made " + item.preview.filename().string() + ")";
    return text;
}

BatchProgress::End endOf(const BatchItem& item) {
    BatchProgress::End end;
    end.result = resultName(item.result);
    end.seconds = item.seconds;
    if (item.result == Result::Imported || item.result == Result::Skipped) {
        end.output = item.output.string();
    }
    if (item.result == Result::Failed) {
        end.reason = shortReason(item);
        end.error = item.error;
    }
    return end;
}

class BatchRun {
public:
    BatchRun(std::vector<BatchItem>& items, const engine::BatchOptions& options,
             const InputFiles& inputs, BatchProgress& display, const fs::path& outDir)
        : items_(items),
          options_(options),
          inputs_(inputs),
          display_(display),
          staging_(outDir.empty() ? fs::path(".") : outDir) {}

    // Runs the imports on workers threads and returns when all are done.
    void run(size_t workers) {
        RunOnWorkers(workers, [this] { work(); });
    }

    // The first failure of the output directory itself, which stopped the batch; "" when none.
    const std::string& destinationFailure() const { return destinationFailure_; }
    const std::string& destinationDetail() const { return destinationDetail_; }

private:
    void work() {
        for (size_t i = next_++; i < items_.size(); i = next_++) {
            BatchItem& item = items_[i];
            const bool previewOnly = item.result == Result::Skipped && item.previewOnly;
            if ((item.result != Result::NotStarted && !previewOnly) || InterruptRequested() ||
                halted_) {
                continue;
            }
            if (previewOnly) {
                previewOf(item);
            } else {
                importOne(item);
            }
            // An import the destination failed is not the transfer's result: the batch ends
            // with the one message.
            if (!(item.result == Result::Failed && halted_)) {
                display_.ended(item.found.name, endOf(item));
            }
        }
    }

    // The picture an existing GeoTIFF lacks (--skip-existing --previews).
    void previewOf(BatchItem& item) {
        display_.started(item.found.name);
        const auto start = std::chrono::steady_clock::now();
        try {
            WritePreviewFile(item.output, item.preview, options_.import.preview.maxSide, false,
                             &inputs_, &staging_);
        } catch (const Interrupted&) {
            item.result = Result::Interrupted;
        } catch (...) {
            const FailureText text = DescribeFailure(std::current_exception());
            item.result = Result::Failed;
            item.error = text.plain;
            item.detail = text.detail;
        }
        item.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    void importOne(BatchItem& item) {
        const FoundTransfer& found = item.found;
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
        display_.started(found.name);
        const auto start = std::chrono::steady_clock::now();
        try {
            if (options_.previews) {
                CheckPreviewDestination(item.preview, item.output, options_.overwrite, &inputs_);
            }
            RunImport(request, [&](const std::string& task, double percent) {
                display_.progress(found.name, task, percent);
            });
            item.result = Result::Imported;
            if (options_.previews) {
                WritePreviewFile(item.output, item.preview, options_.import.preview.maxSide,
                                 options_.overwrite, &inputs_, &staging_);
            }
        } catch (const Interrupted&) {
            item.result = Result::Interrupted;
        } catch (const OutputExists& e) {
            // Another run (a second batch into the same directory) finished this output first:
            // it is complete, as every output that appears is.
            if (options_.skipExisting) {
                item.result = Result::Skipped;
            } else {
                item.result = Result::Failed;
                item.error = e.what();
                item.detail = e.detail();
            }
        } catch (const DestinationError& e) {
            item.result = Result::Failed;
            item.error = e.what();
            std::lock_guard<std::mutex> lock(mutex_);
            if (!halted_) {
                destinationFailure_ = e.what();
                destinationDetail_ = e.detail();
                halted_ = true;
            }
        } catch (...) {
            const FailureText text = DescribeFailure(std::current_exception());
            item.result = Result::Failed;
            item.error = text.plain;
            item.detail = text.detail;
        }
        item.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    std::vector<BatchItem>& items_;
    const engine::BatchOptions& options_;
    const InputFiles& inputs_;
    BatchProgress& display_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> halted_{false};
    std::mutex mutex_;
    std::string destinationFailure_;
    std::string destinationDetail_;
    // One private directory for every output of the batch (all go into the one directory).
    StagingArea staging_;
};

// The table on standard output, its columns aligned by the width the names take on a
// terminal (names need not be ASCII), names, outputs and reasons shown escaped.
void printTable(const std::vector<BatchItem>& items, bool terminal) {
    size_t nameWidth = DisplayWidth("transfer");
    for (const BatchItem& item : items) {
        const size_t width = DisplayWidth(ShownText(item.found.name));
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
        const bool ran = item.result == Result::Imported || item.seconds > 0.0;
        char seconds[32] = "-";
        if (ran) std::snprintf(seconds, sizeof seconds, "%.2f", item.seconds);
        std::string last = "-";
        if (item.result == Result::Imported || item.result == Result::Skipped) {
            last = ShownText(outputText(item));
        } else if (item.result == Result::Failed) {
            const std::string reason = ShownText(shortReason(item));
            last = terminal ? FitToWidth(reason, kBatchReasonColumns) : reason;
        }
        row(item.found.name, resultName(item.result), seconds, last);
    }
    std::fflush(stdout);
}

// A --resolution that cannot work for the first transfer to import ends the batch before it
// starts (each import checks its own transfer again).
void checkFirstResolution(const std::vector<BatchItem>& items,
                          const engine::ImportOptions::TargetGrid& target) {
    if (!target.reprojects()) return;
    for (const BatchItem& item : items) {
        if (item.result != Result::NotStarted) continue;
        CheckResolution({item.found.moduleFile}, target);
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
    std::vector<BatchItem> items = itemsOf(search);
    nameOutputs(items, outDir);
    size_t toRun = 0;
    for (BatchItem& item : items) {
        if (item.result != Result::NotStarted) continue;
        const bool exists = fs::exists(fs::symlink_status(item.output, ec));
        if (exists && options.skipExisting) {
            // Outputs appear only complete: one that exists is a finished import. Its picture
            // is made when asked for and missing.
            item.result = Result::Skipped;
            item.previewOnly =
                options.previews && !fs::exists(fs::symlink_status(item.preview, ec));
            toRun += item.previewOnly;
        } else if (exists && !options.overwrite) {
            item.result = Result::Failed;
            item.error = ExistsAlreadyText(item.output, ", or --skip-existing to keep it");
        } else {
            ++toRun;
        }
    }

    checkFirstResolution(items, options.import.target);

    // Made only when there is something to write into it; removed again if it stays empty.
    std::unique_ptr<OutputDirectory> directory;
    if (toRun > 0) {
        directory = std::make_unique<OutputDirectory>(outDir);
        if (!directory->made().empty()) {
            PrintNote(commandLine.progress, "made the directory " + directory->made().string());
        }
    }

    const ProgressDisplay::Mode mode = ProgressDisplay::ModeFor(stderr, commandLine.progress);
    std::string destinationFailure;
    std::string destinationDetail;
    {
        BatchProgress display(stderr, mode, ProgressDisplay::TerminalColumns(stderr), items.size());
        // What ended before any import (archives refused, outputs skipped or refused) is told
        // first; a skipped output whose picture is to be made ends when it is made.
        for (const BatchItem& item : items) {
            if (item.result != Result::NotStarted && !item.previewOnly) {
                display.ended(item.found.name, endOf(item));
            }
        }
        if (toRun > 0) {
            BatchRun run(items, options, search.inputs, display, outDir);
            run.run(WorkerCount(options.jobs, toRun));
            destinationFailure = run.destinationFailure();
            destinationDetail = run.destinationDetail();
        }
    }
    if (!destinationFailure.empty()) {
        // Every import into DIR would fail alike: one message, and the table only when some
        // outputs were written or kept before.
        size_t done = 0;
        for (const BatchItem& item : items)
            done += item.result == Result::Imported || item.result == Result::Skipped;
        if (done > 0) printTable(items, ::isatty(::fileno(stdout)) != 0);
        throw ToolError(destinationFailure + "; the batch stopped (" + std::to_string(done) +
                            " of " + std::to_string(items.size()) + " transfers imported or kept)",
                        destinationDetail);
    }

    printNotes(items, commandLine.progress);
    printTable(items, ::isatty(::fileno(stdout)) != 0);
    // A prefix met again gives PREFIX-2.tif, ...: said once, with the transfers it names.
    std::map<std::string, std::vector<const BatchItem*>> byPrefix;
    for (const BatchItem& item : items) {
        if (!item.output.empty()) byPrefix[item.prefix].push_back(&item);
    }
    for (const auto& [prefix, sharing] : byPrefix) {
        if (sharing.size() < 2) continue;
        std::string which;
        for (const BatchItem* item : sharing) {
            which += (which.empty() ? "" : ", ") + item->found.name + " as " +
                     item->output.filename().string();
        }
        PrintNote(commandLine.progress, std::to_string(sharing.size()) +
                                            " transfers have the prefix " + prefix + ": " + which);
    }
    std::vector<const BatchItem*> failed;
    for (const BatchItem& item : items) {
        if (item.result == Result::Failed) failed.push_back(&item);
    }
    for (const BatchItem* item : failed) {
        PrintError(commandLine.progress, item->error, item->detail, commandLine.verbose);
    }
    ThrowIfInterrupted();
    if (failed.empty()) return ExitStatus::kSuccess;
    std::string names;
    for (const BatchItem* item : failed)
        names += (names.empty() ? "" : ", ") + item->found.name;
    throw ToolError(std::to_string(failed.size()) + " of " + std::to_string(items.size()) +
                    " transfers failed: " + names);
}
