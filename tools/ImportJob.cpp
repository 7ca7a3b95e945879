#include "tools/ImportJob.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "host/MapSystem.h"
#include "host/ZlSystem.h"
#include "plugin/ZlImportSDTS.h"
#include "tools/FailureText.h"
#include "tools/Interrupt.h"
#include "tools/StagedOutput.h"
#include "tools/TextFormat.h"
#include "tools/ToolError.h"
#include "tools/TransferCheck.h"

namespace fs = std::filesystem;
using VISTREL::Solvers::ZlImportSDTS;

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);

// ImportData on a worker thread; the owner's thread polls. The destructor stops and joins a
// worker still running, so no path out of the polling loop leaves it behind.
class ImportWorker {
public:
    ImportWorker(ZlImportSDTS& importer, const std::string& source, const std::string& dest)
        : importer_(importer), thread_([this, source, dest] { work(source, dest); }) {}
    ~ImportWorker() {
        if (thread_.joinable()) {
            importer_.TerminateCalculation();
            thread_.join();
        }
    }
    ImportWorker(const ImportWorker&) = delete;
    ImportWorker& operator=(const ImportWorker&) = delete;

    // Waits up to timeout; true when ImportData has returned (the thread is then joined).
    bool waitFor(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!finished_.wait_for(lock, timeout, [this] { return done_; })) return false;
        lock.unlock();
        thread_.join();
        return true;
    }
    bool succeeded() const { return succeeded_; }
    const std::exception_ptr& failure() const { return failure_; }

private:
    void work(const std::string& source, const std::string& dest) {
        bool ok = false;
        std::exception_ptr failure;
        try {
            ok = importer_.ImportData(source, dest);
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        succeeded_ = ok;
        failure_ = failure;
        done_ = true;
        finished_.notify_one();
    }

    ZlImportSDTS& importer_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    bool succeeded_ = false;
    std::exception_ptr failure_;
    std::thread thread_;  // last: starts once everything above is in place
};

// Release at the end of the run, whatever happens (the host's last call).
class ReleaseGuard {
public:
    explicit ReleaseGuard(ZlImportSDTS& importer) : importer_(importer) {}
    ~ReleaseGuard() { importer_.Release(); }
    ReleaseGuard(const ReleaseGuard&) = delete;
    ReleaseGuard& operator=(const ReleaseGuard&) = delete;

private:
    ZlImportSDTS& importer_;
};

// destination: the final name, whose directory the message names (dest is the staged file).
void checkFreeSpace(ZlImportSDTS& importer, const std::string& source, const std::string& dest,
                    const fs::path& destination) {
    uint64_t length = 0;
    if (!importer.CheckImportFileSize(source, dest, length)) {
        uint64_t freeBytes = 0;
        const fs::path dir =
            destination.parent_path().empty() ? fs::path(".") : destination.parent_path();
        const bool known = ZlSystem::GetFreeDiskSpace(ZlSystem::Utf8ToWide(dest), freeBytes);
        throw ToolError(
            dir.string() + ": not enough free space for the GeoTIFF: it needs up to " +
            FormatMebibytes(length) +
            (known ? ", " + FormatMebibytes(freeBytes) + " are free" : ", free space unknown"));
    }
}

void runImportObject(ZlImportSDTS& importer, const std::string& source, const std::string& dest,
                     const fs::path& destination, const ProgressObserver& observer) {
    RequireAcceptable(importer, source);
    checkFreeSpace(importer, source, dest, destination);
    ThrowIfInterrupted();

    if (observer) observer(importer.GetTaskDescription(), importer.GetProgress());
    ImportWorker worker(importer, source, dest);
    bool terminated = false;
    while (!worker.waitFor(kPollInterval)) {
        if (!terminated && InterruptRequested()) terminated = importer.TerminateCalculation();
        if (observer) observer(importer.GetTaskDescription(), importer.GetProgress());
    }
    // Interrupted: whatever ImportData made of it, the output is dropped.
    ThrowIfInterrupted();
    if (worker.failure()) std::rethrow_exception(worker.failure());
    if (!worker.succeeded()) throw ToolError(source + ": the import object refused the file names");
    if (observer) observer(importer.GetTaskDescription(), importer.GetProgress());
}

}  // namespace

void RequireAcceptable(ZlImportSDTS& importer, const std::string& source) {
    if (!importer.CanImportFile(source)) {
        throw ToolError(source +
                        ": not an SDTS module file: name a .DDF file of the transfer, or a "
                        ".tar.gz, .tgz or .tar archive of it");
    }
}

ToolError DescribeReadFailure(const std::exception_ptr& failure, const fs::path& moduleFile,
                              const std::string& sourceName, const fs::path& destination) {
    const FailureText text = DescribeFailure(failure);
    std::string plain;
    // The plug-in's own text says little about a transfer it could not read: what the
    // program finds wrong with the transfer says it in plain words.
    if (IsSourceFailure(failure) && !text.hasCause) plain = DiagnoseTransfer(moduleFile, true);
    if (plain.empty() && !text.moduleFile.empty()) {
        // The module at fault, named as the user named the transfer's file.
        const std::string named = moduleFile.filename().string();
        const bool sameEnd =
            sourceName.size() >= named.size() &&
            sourceName.compare(sourceName.size() - named.size(), named.size(), named) == 0;
        plain = (sameEnd ? sourceName.substr(0, sourceName.size() - named.size()) + text.moduleFile
                         : sourceName) +
                ": " + text.plain;
    }
    if (plain.empty()) {
        const bool aboutOutput = IsOutputFailure(failure);
        plain = text.namesFile
                    ? text.plain
                    : (aboutOutput ? destination.string() : sourceName) + ": " + text.plain;
    }
    return ToolError(plain, text.detail);
}

void RunImport(const ImportRequest& request, const ProgressObserver& observer) {
    const auto describe = [&](const std::string& text) {
        return request.describe ? request.describe(text) : text;
    };
    const std::string sourceName =
        request.sourceName.empty() ? request.moduleFile.string() : request.sourceName;

    StagedOutput staged(request.destination, request.overwrite, request.inputs);
    try {
        ZlImportSDTS importer;
        ReleaseGuard release(importer);
        if (request.target) {
            importer.coorSys = request.target->coorSys.get();
            importer.projection = request.target->projection.get();
            importer.reproject = true;
        }
        runImportObject(importer, request.moduleFile.string(), staged.stagedPath().string(),
                        request.destination, observer);
    } catch (const Interrupted&) {
        throw;
    } catch (const ToolError& e) {
        throw ToolError(describe(staged.describe(e.what())), describe(staged.describe(e.detail())));
    } catch (...) {
        const ToolError e = DescribeReadFailure(std::current_exception(), request.moduleFile,
                                                sourceName, request.destination);
        throw ToolError(describe(staged.describe(e.what())), describe(staged.describe(e.detail())));
    }
    // A signal that came as the import finished still drops the output.
    ThrowIfInterrupted();
    staged.commit();
}
