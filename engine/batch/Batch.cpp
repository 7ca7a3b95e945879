/*
 * Plans a batch, then runs it. PlanBatch settles every output name and finds what exists before
 * anything is imported; RunBatch reads the results it left in the items to tell which still need
 * work. Its workers draw indices from one shared counter, so an item is handled by the one worker
 * that drew it. They also share the caller's stop flag and a halt flag, which the first
 * destination failure raises.
 */
#include "engine/batch/Batch.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include "base/Workers.h"

namespace engine {

namespace fs = std::filesystem;

std::vector<BatchItem> PlanBatch(const std::vector<BatchSource>& sources, const fs::path& outDir,
                                 const BatchOptions& options) {
    // Items and sources share their indices; the naming loop below relies on it.
    std::vector<BatchItem> items(sources.size());
    std::set<std::string> stems;  // the names taken: first every prefix's own
    for (size_t i = 0; i < sources.size(); ++i) {
        items[i].source = i;
        if (!sources[i].failure.empty()) {
            items[i].result = BatchResult::Failed;
            items[i].error = sources[i].failure;
            items[i].detail = sources[i].detail;
        }
        // All prefixes are reserved before any suffix is tried, so a made-up name cannot take one
        // that a later source owns.
        if (!sources[i].prefix.empty()) stems.insert(sources[i].prefix);
    }
    std::map<std::string, int> uses;
    for (size_t i = 0; i < items.size(); ++i) {
        BatchItem& item = items[i];
        const std::string& prefix = sources[i].prefix;
        // Such an item keeps empty paths; its source has to carry a failure, or the run would pick
        // it up.
        if (prefix.empty()) continue;
        const int use = ++uses[prefix];
        std::string stem = prefix;
        // The first use keeps the bare prefix, which is in stems already. With sources A, A, A-2
        // and A, the second A finds A-2 taken and gets A-3; the last starts at 3, finds that taken
        // too and gets A-4.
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
    std::error_code ec;
    for (BatchItem& item : items) {
        if (item.result != BatchResult::NotStarted) continue;
        // The link itself is examined, not its target, so a dangling link counts as an existing
        // output. Passing ec keeps a file system error from throwing.
        const bool exists = fs::exists(fs::symlink_status(item.output, ec));
        if (exists && options.skipExisting) {
            // Outputs appear only complete: one that exists is a finished import. Its picture
            // is made when asked for and missing.
            item.result = BatchResult::Skipped;
            item.previewOnly =
                options.previews && !fs::exists(fs::symlink_status(item.preview, ec));
        } else if (exists && !options.overwrite) {
            // The error text stays empty here: existed is what tells this failure from the others.
            item.result = BatchResult::Failed;
            item.existed = true;
        }
    }
    return items;
}

namespace {

class Run {
public:
    Run(std::vector<BatchItem>& items, const BatchOptions& options, BatchImporter& importer,
        BatchObserver& observer, const std::atomic<bool>& stop)
        : items_(items), options_(options), importer_(importer), observer_(observer), stop_(stop) {}

    void work() {
        // The atomic increment gives an index to one worker alone, so the items need no lock.
        // After a stop or a halt the loop runs through the remaining indices without touching
        // their items, which keep the planned result.
        for (size_t i = next_++; i < items_.size(); i = next_++) {
            BatchItem& item = items_[i];
            const bool previewOnly = item.result == BatchResult::Skipped && item.previewOnly;
            if ((item.result != BatchResult::NotStarted && !previewOnly) || stop_ || halted_) {
                continue;
            }
            observer_.started(item);
            const auto start = std::chrono::steady_clock::now();
            const BatchImportEnd end =
                previewOnly ? importer_.preview(item) : importer_.import(item);
            item.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            take(item, end, previewOnly);
            // An import the destination failed is not the transfer's result: the batch ends
            // with the one message.
            if (!(item.result == BatchResult::Failed && halted_)) observer_.ended(item);
        }
    }

    BatchOutcome outcome() const { return outcome_; }

private:
    // Turns the importer's answer into the item's result. The cases that break out of the switch
    // share the failure at the end.
    void take(BatchItem& item, const BatchImportEnd& end, bool previewOnly) {
        switch (end.kind) {
            case BatchImportEnd::Imported:
                // An item whose picture alone was made stays Skipped.
                if (!previewOnly) item.result = BatchResult::Imported;
                return;
            case BatchImportEnd::Interrupted:
                item.result = BatchResult::Interrupted;
                return;
            case BatchImportEnd::Exists:
                // Another run (a second batch into the same directory) finished this output
                // first: it is complete, as every output that appears is.
                if (options_.skipExisting) {
                    item.result = BatchResult::Skipped;
                    return;
                }
                break;
            case BatchImportEnd::DestinationFailed: {
                item.result = BatchResult::Failed;
                item.error = end.error;
                // Several workers can meet a failing destination at once. The lock lets the first
                // one's texts stand, and halted_ is set before work() tests it for this item.
                std::lock_guard<std::mutex> lock(mutex_);
                if (!halted_) {
                    outcome_.destinationFailure = end.error;
                    outcome_.destinationDetail = end.detail;
                    halted_ = true;
                }
                return;
            }
            case BatchImportEnd::Failed:
                break;
        }
        item.result = BatchResult::Failed;
        item.error = end.error;
        item.detail = end.detail;
    }

    std::vector<BatchItem>& items_;
    const BatchOptions& options_;
    BatchImporter& importer_;
    BatchObserver& observer_;
    const std::atomic<bool>& stop_;
    // Ends above the item count, as each worker draws one index too many before it stops.
    std::atomic<size_t> next_{0};
    // Atomic because work() reads it without the mutex.
    std::atomic<bool> halted_{false};
    std::mutex mutex_;
    // Written under mutex_; outcome() reads it without the lock, so it is to be called when the
    // workers are done.
    BatchOutcome outcome_;
};

}  // namespace

BatchOutcome RunBatch(std::vector<BatchItem>& items, const BatchOptions& options,
                      BatchImporter& importer, BatchObserver& observer,
                      const std::atomic<bool>& stop) {
    size_t toRun = 0;
    for (const BatchItem& item : items) {
        // The same condition as in work(), so the worker count is based on the items that will
        // really run.
        toRun += item.result == BatchResult::NotStarted ||
                 (item.result == BatchResult::Skipped && item.previewOnly);
    }
    if (toRun == 0) return {};
    Run run(items, options, importer, observer, stop);
    base::RunOnWorkers(base::WorkerCount(options.jobs, toRun), [&run] { run.work(); });
    return run.outcome();
}

}  // namespace engine
