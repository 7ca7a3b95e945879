// What a batch shows on standard error while its imports run, safe to call from the worker
// threads: a line when an import starts and when it ends ("[3/7] NAME: ok (1.20 s)"); on a
// terminal also a live line, redrawn below those, of the imports running with their phase and
// percentage; in json mode the start and end of each transfer as JSON objects (with the
// batch's count of transfers, and at the end how many have ended) and each import's phases
// with its transfer's name. Nothing in quiet mode.
#pragma once

#include <cstddef>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "tools/display/ProgressDisplay.h"

// The short reason of a failure, where a terminal shows it: at most this many columns.
constexpr std::size_t kBatchReasonColumns = 70;

class BatchProgress {
public:
    struct End {
        std::string result;  // "ok", "failed", "skipped", "interrupted"
        double seconds = 0;
        std::string output;  // the GeoTIFF, for "ok" and "skipped"
        std::string reason;  // why, for "failed", without the transfer's directory
        std::string error;   // why, for "failed", the whole error text (json mode)
    };

    // total: the transfers of the batch, every one of which ends once.
    BatchProgress(std::FILE* out, ProgressDisplay::Mode mode, int columns, size_t total);
    ~BatchProgress() { finish(); }
    BatchProgress(const BatchProgress&) = delete;
    BatchProgress& operator=(const BatchProgress&) = delete;

    void started(const std::string& transfer);
    void progress(const std::string& transfer, const std::string& task, double percent);
    void ended(const std::string& transfer, const End& end);
    // Clears the live line.
    void finish();

private:
    void printAbove(const std::string& line);
    void drawLive();

    std::FILE* out_;
    ProgressDisplay::Mode mode_;
    int columns_;
    size_t total_;
    size_t ended_ = 0;
    std::mutex mutex_;
    std::map<std::string, PhaseTracker> running_;  // by name, in the order of the names
    std::string live_;                             // what the live line shows now
};
