// batch INPUT... --out DIR [-j N] [--t-srs SRS] [--overwrite] [--quiet]: every transfer found
// under the inputs into DIR as PREFIX.tif, N imports at a time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "tools/ArchiveInput.h"
#include "tools/Commands.h"
#include "tools/FailureText.h"
#include "tools/ImportJob.h"
#include "tools/Interrupt.h"
#include "tools/TargetSystem.h"
#include "tools/ToolError.h"
#include "tools/TransferDiscovery.h"

namespace fs = std::filesystem;

namespace {

enum class Result { NotStarted, Imported, Failed, Interrupted };

const char* resultName(Result r) {
    switch (r) {
        case Result::NotStarted:
            return "not started";
        case Result::Imported:
            return "ok";
        case Result::Failed:
            return "failed";
        case Result::Interrupted:
            return "interrupted";
    }
    return "";
}

struct BatchItem {
    std::string name;                       // the transfer as the user knows it
    fs::path moduleFile;                    // empty for an input refused before any import
    const ArchiveInput* archive = nullptr;  // the archive it came from, if any
    fs::path output;
    Result result = Result::NotStarted;
    double seconds = 0.0;
    std::string error;
};

// Everything found under the inputs; owns the unpacked archives for as long as it lives.
struct BatchPlan {
    std::vector<std::unique_ptr<ArchiveInput>> archives;
    std::vector<BatchItem> items;
};

std::string describe(const ArchiveInput* archive, const std::string& text) {
    return archive ? archive->describe(text) : text;
}

void addTransfers(BatchPlan& plan, std::set<std::pair<fs::path, std::string>>& seen,
                  const std::vector<Transfer>& transfers, const ArchiveInput* archive) {
    for (const Transfer& t : transfers) {
        std::error_code ec;
        fs::path dir = fs::weakly_canonical(t.directory.empty() ? fs::path(".") : t.directory, ec);
        if (ec) dir = t.directory;
        if (!seen.insert({dir, t.prefix}).second) continue;
        BatchItem item;
        item.name = describe(archive, (t.directory / t.prefix).string());
        item.moduleFile = t.moduleFile();
        item.archive = archive;
        plan.items.push_back(item);
    }
}

void addArchive(BatchPlan& plan, std::set<std::pair<fs::path, std::string>>& seen,
                const fs::path& archive) {
    ThrowIfInterrupted();
    try {
        plan.archives.push_back(std::make_unique<ArchiveInput>(archive));
    } catch (const ToolError& e) {
        BatchItem refused;
        refused.name = archive.string();
        refused.result = Result::Failed;
        refused.error = e.what();
        plan.items.push_back(refused);
        return;
    }
    const ArchiveInput* unpacked = plan.archives.back().get();
    const Discovery inside = FindTransfers(unpacked->directory());
    if (inside.transfers.empty()) {
        BatchItem empty;
        empty.name = archive.string();
        empty.result = Result::Failed;
        empty.error = archive.string() + ": holds no SDTS transfer (no .DDF module files)";
        plan.items.push_back(empty);
    }
    addTransfers(plan, seen, inside.transfers, unpacked);
}

// Finds the transfers and unpacks the archives, on this thread alone (unpacking changes the
// current directory for a moment). Inputs that do not exist end the batch before it starts.
BatchPlan planBatch(const std::vector<std::string>& inputs) {
    BatchPlan plan;
    std::set<std::pair<fs::path, std::string>> seen;
    std::set<fs::path> archivesSeen;  // an archive named twice is unpacked once
    std::vector<Discovery> found;
    for (const std::string& input : inputs)
        found.push_back(FindTransfers(input));
    for (const Discovery& d : found) {
        addTransfers(plan, seen, d.transfers, nullptr);
        for (const fs::path& archive : d.archives) {
            std::error_code ec;
            const fs::path canonical = fs::weakly_canonical(archive, ec);
            if (archivesSeen.insert(ec ? archive : canonical).second) {
                addArchive(plan, seen, archive);
            }
        }
    }
    return plan;
}

// PREFIX.tif in the output directory; a prefix met again gets -2, -3, ... so that no import
// replaces another's output. An empty prefix takes the directory's name.
void nameOutputs(std::vector<BatchItem>& items, const fs::path& outDir) {
    std::map<std::string, int> uses;
    for (BatchItem& item : items) {
        if (item.moduleFile.empty()) continue;
        std::string prefix;
        std::string module;
        SplitModuleName(item.moduleFile.filename().string(), prefix, module);
        if (prefix.empty()) prefix = item.moduleFile.parent_path().filename().string();
        if (prefix.empty()) prefix = "transfer";
        const int n = ++uses[prefix];
        item.output =
            outDir / (n == 1 ? prefix + ".tif" : prefix + "-" + std::to_string(n) + ".tif");
    }
}

struct BatchRun {
    BatchRun(std::vector<BatchItem>& items, const std::string& targetSrs, bool overwrite,
             bool quiet)
        : items(items), targetSrs(targetSrs), overwrite(overwrite), quiet(quiet) {}

    std::vector<BatchItem>& items;
    // Each import reads the map's system anew, so that no host record is shared by threads.
    const std::string& targetSrs;
    bool overwrite;
    bool quiet;
    std::atomic<size_t> next{0};
    std::mutex printMutex;
    size_t finished = 0;
    size_t total = 0;

    void work() {
        for (size_t i = next++; i < items.size(); i = next++) {
            BatchItem& item = items[i];
            if (item.moduleFile.empty() || InterruptRequested()) continue;
            importOne(item);
            report(item);
        }
    }

    void importOne(BatchItem& item) {
        ImportRequest request;
        request.moduleFile = item.moduleFile;
        request.destination = item.output;
        request.overwrite = overwrite;
        const ArchiveInput* archive = item.archive;
        request.describe = [archive](const std::string& text) { return describe(archive, text); };
        request.sourceName = describe(archive, item.moduleFile.string());
        const auto start = std::chrono::steady_clock::now();
        try {
            const std::unique_ptr<MapSystem> target = ReadTargetSystem(targetSrs);
            request.target = target.get();
            RunImport(request, nullptr);
            item.result = Result::Imported;
        } catch (const Interrupted&) {
            item.result = Result::Interrupted;
        } catch (...) {
            item.result = Result::Failed;
            item.error = DescribeFailure(std::current_exception());
        }
        item.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    void report(const BatchItem& item) {
        std::lock_guard<std::mutex> lock(printMutex);
        ++finished;
        if (quiet) return;
        std::fprintf(stderr, "[%zu/%zu] %s: %s (%.2f s)\n", finished, total, item.name.c_str(),
                     resultName(item.result), item.seconds);
        std::fflush(stderr);
    }
};

void printTable(const std::vector<BatchItem>& items) {
    size_t nameWidth = 8;
    for (const BatchItem& item : items)
        nameWidth = std::max(nameWidth, item.name.size());
    const int w = static_cast<int>(nameWidth);
    std::printf("%-*s  %-11s  %8s  %s\n", w, "transfer", "result", "seconds", "output");
    for (const BatchItem& item : items) {
        const bool ran = item.result == Result::Imported || item.seconds > 0.0;
        char seconds[32] = "-";
        if (ran) std::snprintf(seconds, sizeof seconds, "%.2f", item.seconds);
        std::printf("%-*s  %-11s  %8s  %s\n", w, item.name.c_str(), resultName(item.result),
                    seconds, item.result == Result::Imported ? item.output.c_str() : "-");
    }
    std::fflush(stdout);
}

}  // namespace

int RunBatchCommand(const CommandLine& commandLine) {
    ReadTargetSystem(commandLine.targetSrs);  // a text the host cannot read ends the batch here
    const fs::path outDir = commandLine.output;
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (!fs::is_directory(outDir, ec)) {
        throw ToolError(outDir.string() + ": cannot make the output directory");
    }

    BatchPlan plan = planBatch(commandLine.inputs);
    ThrowIfInterrupted();
    if (plan.items.empty()) {
        std::string names;
        for (const std::string& input : commandLine.inputs)
            names += " " + input;
        throw ToolError("no SDTS transfer found under" + names);
    }
    nameOutputs(plan.items, outDir);

    BatchRun run(plan.items, commandLine.targetSrs, commandLine.overwrite, commandLine.quiet);
    for (const BatchItem& item : plan.items)
        run.total += item.moduleFile.empty() ? 0 : 1;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = std::min<size_t>(commandLine.jobs ? commandLine.jobs : cores,
                                            std::max<size_t>(run.total, 1));
    {
        std::vector<std::thread> threads;
        try {
            for (size_t i = 1; i < workers; ++i)
                threads.emplace_back([&run] { run.work(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for: those running, and this one, do the work.
        }
        run.work();
        for (std::thread& t : threads)
            t.join();
    }

    printTable(plan.items);
    std::vector<const BatchItem*> failed;
    for (const BatchItem& item : plan.items) {
        if (item.result == Result::Failed) failed.push_back(&item);
    }
    for (const BatchItem* item : failed) {
        std::fprintf(stderr, "sdts-import: error: %s\n", item->error.c_str());
    }
    ThrowIfInterrupted();
    if (failed.empty()) return ExitStatus::kSuccess;
    std::string names;
    for (const BatchItem* item : failed)
        names += (names.empty() ? "" : ", ") + item->name;
    throw ToolError(std::to_string(failed.size()) + " of " + std::to_string(plan.items.size()) +
                    " transfers failed: " + names);
}
