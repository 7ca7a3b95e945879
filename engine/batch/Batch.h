// A batch of imports as a library function (the program's batch command is it and a display):
// the plan names each source's output in the output directory (PREFIX.tif, PREFIX-2.tif, ...
// for a prefix met again) and decides what exists already; the run imports, options.jobs at a
// time, through the caller's importer, and keeps each item's result. A destination that fails
// (the output directory cannot be written in) stops the batch at the first such import.
//
// Threads: the importer and the observer are called from the run's threads at once.
// Nothing is thrown but what the observer or the importer throws.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ImportOptions.h"

namespace engine {

// One source as the caller found it.
struct BatchSource {
    std::string prefix;   // what its output is named after; "" gives it none (it failed)
    std::string failure;  // why it cannot be imported, when the caller found that already
    std::string detail;   // what the layers reported of it
};

enum class BatchResult { NotStarted, Imported, Skipped, Failed, Interrupted };

struct BatchItem {
    size_t source = 0;  // its index among the sources
    std::filesystem::path output;
    std::filesystem::path preview;  // PREFIX.png beside the output
    BatchResult result = BatchResult::NotStarted;
    bool previewOnly = false;  // skipped, but previews are asked for and its picture is missing
    bool existed = false;      // failed: its output existed, and neither skipped nor replaced
    std::string prefix;        // the output's prefix
    int use = 1;               // 2 for the second source of its prefix (PREFIX-2.tif), ...
    double seconds = 0.0;
    std::string error;               // the whole error text
    std::string detail;              // what the layers reported, for --verbose
    std::vector<std::string> notes;  // on the reprojection's datum shift
};

// The items of the sources: their outputs named (a prefix met again gets -2, -3, ..., skipping
// the names other sources' own prefixes give: AAAA-2 beside two AAAA keeps AAAA-2.tif, the
// second AAAA gets AAAA-3.tif), those found broken failed, and an output that exists skipped
// with options.skipExisting (to make its picture when previews are asked for and it is
// missing), else failed (existed) unless options.overwrite.
std::vector<BatchItem> PlanBatch(const std::vector<BatchSource>& sources,
                                 const std::filesystem::path& outDir, const BatchOptions& options);

// How one import (or one picture) ended, as the importer says.
struct BatchImportEnd {
    // Exists: the output appeared meanwhile (another run made it: skipped with skipExisting);
    // DestinationFailed: the output directory failed, which stops the batch.
    enum Kind { Imported, Interrupted, Exists, DestinationFailed, Failed } kind = Imported;
    std::string error;
    std::string detail;
};

// The caller's import of one item: the transfer into item.output (with its picture when the
// options ask for previews), its notes into item.notes; or the picture alone.
class BatchImporter {
public:
    virtual ~BatchImporter() = default;
    virtual BatchImportEnd import(BatchItem& item) = 0;
    virtual BatchImportEnd preview(const BatchItem& item) = 0;
};

class BatchObserver {
public:
    virtual ~BatchObserver() = default;
    virtual void started(const BatchItem& /*item*/) {}
    // An item ended; not for an import the destination failed, which ends the batch.
    virtual void ended(const BatchItem& /*item*/) {}
};

// The batch's own failure: its destination failed, stopping it (text "" when it did not).
struct BatchOutcome {
    std::string destinationFailure;
    std::string destinationDetail;
};

// Runs the items still to run (NotStarted, or skipped with previewOnly), until stop is set.
BatchOutcome RunBatch(std::vector<BatchItem>& items, const BatchOptions& options,
                      BatchImporter& importer, BatchObserver& observer,
                      const std::atomic<bool>& stop);

}  // namespace engine
