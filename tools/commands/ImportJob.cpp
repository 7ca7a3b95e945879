#include "tools/commands/ImportJob.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "base/FileSystem.h"
#include "host/MapSystem.h"
#include "host/ZlSystem.h"
#include "plugin/ImportRules.h"
#include "plugin/RasterHeader.h"
#include "plugin/TransferGrid.h"
#include "plugin/ZlImportSDTS.h"
#include "tools/base/Interrupt.h"
#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"
#include "tools/commands/ReprojectionCheck.h"
#include "tools/commands/TransferCheck.h"
#include "tools/display/FailureText.h"
#include "tools/staging/StagedOutput.h"

namespace fs = std::filesystem;
using VISTREL::Solvers::ZlImportSDTS;

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr auto kFirstLook = std::chrono::milliseconds(5);

// The thread that runs the ImportData calls of one calling thread, kept for as long as the
// calling thread lives: the libraries' per-thread state (PROJ's context with its database
// connection, GDAL's error and cache state) then serves every import a batch worker runs,
// instead of being made anew for each one.
class ImportThread {
public:
    static ImportThread& forThisThread() {
        static thread_local ImportThread thread;
        return thread;
    }
    ImportThread() : thread_([this] { loop(); }) {}
    ~ImportThread() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    ImportThread(const ImportThread&) = delete;
    ImportThread& operator=(const ImportThread&) = delete;

    // Hands job to the thread, which must be idle.
    void start(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = std::move(job);
            done_ = false;
        }
        wake_.notify_all();
    }
    // Waits up to timeout; true when the job has returned.
    bool waitFor(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return wake_.wait_for(lock, timeout, [this] { return done_; });
    }

private:
    void loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return quit_ || job_; });
            if (!job_) return;
            std::function<void()> job = std::move(job_);
            job_ = nullptr;
            lock.unlock();
            job();
            lock.lock();
            done_ = true;
            wake_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> job_;
    bool done_ = true;
    bool quit_ = false;
    std::thread thread_;  // last: starts once everything above is in place
};

// ImportData on this thread's import thread; the owner's thread polls. The destructor stops
// and waits for an import still running, so no path out of the polling loop leaves it behind.
class ImportWorker {
public:
    // job runs on the import thread and gives ImportData's result.
    ImportWorker(ZlImportSDTS& importer, std::function<bool()> job)
        : importer_(importer), thread_(ImportThread::forThisThread()) {
        thread_.start([this, job = std::move(job)] { work(job); });
    }
    ~ImportWorker() {
        if (!finished_) {
            importer_.TerminateCalculation();
            while (!thread_.waitFor(kPollInterval)) {
            }
        }
    }
    ImportWorker(const ImportWorker&) = delete;
    ImportWorker& operator=(const ImportWorker&) = delete;

    // Waits up to timeout; true when ImportData has returned.
    bool waitFor(std::chrono::milliseconds timeout) {
        if (!finished_) finished_ = thread_.waitFor(timeout);
        return finished_;
    }
    bool succeeded() const { return succeeded_; }
    const std::exception_ptr& failure() const { return failure_; }

private:
    // On the import thread; what it sets is read once waitFor has seen the job return.
    void work(const std::function<bool()>& job) {
        try {
            succeeded_ = job();
        } catch (...) {
            failure_ = std::current_exception();
        }
    }

    ZlImportSDTS& importer_;
    ImportThread& thread_;
    bool finished_ = false;
    bool succeeded_ = false;
    std::exception_ptr failure_;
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

// The host's question, and with a target system the room the reprojection takes besides:
// the plug-in's forecast is the store's, and a reprojection first keeps the grid's cells
// uncompressed beside the output until the reprojected file is written. destination: the
// final name, whose directory the message names (dest is the staged file).
void checkFreeSpace(ZlImportSDTS& importer, const std::string& source, const std::string& dest,
                    const fs::path& destination, bool reprojecting) {
    uint64_t length = 0;
    bool fits = importer.CheckImportFileSize(source, dest, length);
    uint64_t freeBytes = 0;
    const bool known = ZlSystem::GetFreeDiskSpace(ZlSystem::Utf8ToWide(dest), freeBytes);
    // Room the volume cannot tell is no room to count on.
    fits = fits && known;
    if (fits && reprojecting) {
        RasterHeader header;
        ReadRasterHeader(source, header);
        length += ImportRules::ReprojectionCopyBytes(header.GridWidth, header.GridHeight);
        fits = known && length <= freeBytes;
    }
    if (fits) return;
    const fs::path dir =
        destination.parent_path().empty() ? fs::path(".") : destination.parent_path();
    std::string needed;
    std::string free;
    FormatMebibytesApart(length, freeBytes, needed, free);
    // The destination's lack: every other output there would lack the room as well.
    throw DestinationError(
        dir.string() + ": not enough free space for the GeoTIFF" +
        (reprojecting ? " and the uncompressed copy the reprojection reads" : "") +
        ": it needs up to " + needed +
        (known ? ", " + free + " are free" : ", free space unknown"));
}

// Throws ToolError naming destination unless written (the staged file) begins as a TIFF does:
// the import object reports success even when it could not move its reprojected grid into
// place, and what then stands at the staged name must not replace anything.
void requireGeoTiff(const fs::path& written, const fs::path& destination) {
    const base::FileSystem& files = base::FileSystem::current();
    const int fd = files.openForReading(written.string());
    unsigned char magic[4] = {};
    const long long got = fd >= 0 ? files.readAt(fd, magic, sizeof magic, 0) : -1;
    const int error = got < 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    if (got < 0) {
        throw ToolError(destination.string() +
                        ": cannot read the finished GeoTIFF back: " + SystemErrorText(error));
    }
    const bool tiff = got == 4 && magic[0] == 'I' && magic[1] == 'I' &&
                      (magic[2] == 42 || magic[2] == 43) && magic[3] == 0;
    if (!tiff) {
        throw ToolError(destination.string() +
                        ": the import object wrote no GeoTIFF there (its file could not be moved "
                        "into place)");
    }
}

// beforeImport runs once the host's two questions are answered, before the cells are read.
void runImportObject(ZlImportSDTS& importer, const std::string& source, const std::string& dest,
                     const fs::path& destination, const ProgressObserver& observer,
                     const std::function<void()>& beforeImport,
                     const std::function<void(const fs::path&)>& whenWritten) {
    // The host's two questions, then the import, all on the import thread, whose per-thread
    // library state then serves the three. Progress shows once the transfer is accepted, so a
    // transfer refused at once shows none; with an observer the import waits for that first
    // look (a few milliseconds), so even the fastest import shows its first phase.
    std::mutex mutex;
    std::condition_variable changed;
    bool accepted = false;
    bool looked = !observer;
    ImportWorker worker(importer, [&] {
        RequireAcceptable(importer, source);
        checkFreeSpace(importer, source, dest, destination, importer.reproject);
        if (beforeImport) beforeImport();
        ThrowIfInterrupted();
        {
            std::unique_lock<std::mutex> lock(mutex);
            accepted = true;
            changed.notify_all();
            changed.wait(lock, [&] { return looked; });
        }
        const bool written = importer.ImportData(source, dest);
        if (written && whenWritten) whenWritten(dest);
        return written;
    });
    // The first look takes the import's state before the import may go on, and lets it go on
    // before showing it (so nothing the observer does can hold the import back).
    const auto firstLook = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, kFirstLook, [&] { return accepted; })) return;
        const std::string task = importer.GetTaskDescription();
        const double percent = importer.GetProgress();
        looked = true;
        changed.notify_all();
        lock.unlock();
        observer(task, percent);
    };
    // Until the first look, the loop waits for the acceptance itself (woken by it at once), so
    // the import is not held back; then it polls.
    bool terminated = false;
    for (;;) {
        if (!looked) {
            firstLook();
            if (worker.waitFor(std::chrono::milliseconds(0))) break;
        } else {
            if (worker.waitFor(kPollInterval)) break;
            if (observer) observer(importer.GetTaskDescription(), importer.GetProgress());
        }
        if (!terminated && InterruptRequested()) terminated = importer.TerminateCalculation();
    }
    // Interrupted: whatever ImportData made of it, the output is dropped.
    ThrowIfInterrupted();
    if (worker.failure()) std::rethrow_exception(worker.failure());
    if (!worker.succeeded()) throw ToolError(source + ": the import object refused the file names");
    if (observer) observer(importer.GetTaskDescription(), importer.GetProgress());
}

// Throws the failure of an import as the user reads it: a ToolError naming the files as the user
// knows them, or, when the failure is the destination's (its directory gone, its volume full,
// read-only or not writable), a DestinationError: every other output there would fail alike.
[[noreturn]] void throwDescribed(const std::exception_ptr& failure, const ImportRequest& request,
                                 const std::string& sourceName, const StagedOutput& staged,
                                 const std::function<std::string(const std::string&)>& describe) {
    const std::string gone = staged.destinationGone();
    if (!gone.empty()) throw DestinationError(gone);
    std::string text;
    std::string detail;
    bool destination = false;
    try {
        std::rethrow_exception(failure);
    } catch (const OutputExists&) {
        throw;  // the destination was taken meanwhile: a run that skips existing outputs counts it
    } catch (const DestinationError& e) {
        text = e.what();
        detail = e.detail();
        destination = true;
    } catch (const ToolError& e) {
        text = e.what();
        detail = e.detail();
    } catch (...) {
        const ToolError e =
            DescribeReadFailure(failure, request.moduleFile, sourceName, request.destination);
        text = e.what();
        detail = e.detail();
        destination = IsDestinationFailure(failure);
    }
    text = describe(staged.describe(text));
    detail = describe(staged.describe(detail));
    if (destination) throw DestinationError(text, detail);
    throw ToolError(text, detail);
}

}  // namespace

void RequireAcceptable(ZlImportSDTS& importer, const std::string& source) {
    if (!importer.CanImportFile(source)) {
        throw ToolError(source +
                        ": not an SDTS module file: name a .DDF file of the transfer, or a "
                        ".tar.gz, .tgz, .tar or .zip archive of it");
    }
}

ToolError DescribeReadFailure(const std::exception_ptr& failure, const fs::path& moduleFile,
                              const std::string& sourceName, const fs::path& destination) {
    const FailureText text = DescribeFailure(failure);
    std::string plain;
    // The plug-in's own text says little about a transfer it could not read, and its reader's
    // cause names no file unless it names the module at fault: what the program finds wrong
    // with the transfer says it in plain words, naming the module. A module that cannot be
    // opened is told so too, beside what else is missing.
    if (IsSourceFailure(failure) && !IsMemoryFailure(failure) &&
        (text.moduleFile.empty() || IsModuleMissing(failure))) {
        plain = DiagnoseTransfer(moduleFile, true);
    }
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

    StagedOutput staged(request.destination, request.overwrite, request.inputs, request.staging);
    try {
        ZlImportSDTS importer;
        ReleaseGuard release(importer);
        importer.options = request.options;
        // The map's system, in records of this import's own.
        const engine::ImportOptions& options = request.options;
        const MapSystem target = MapSystemOf(options.target.system);
        if (options.target.reprojects()) {
            importer.coorSys = target.coorSys.get();
            importer.projection = target.projection.get();
            importer.reproject = true;
        }
        // On the import thread, whose PROJ context the warp then finds ready, and the choice of
        // operation too.
        const auto checkReprojection = [&] {
            if (!options.target.reprojects()) return;
            const TransferPlacement placement = ReadTransferPlacement(request.moduleFile.string());
            CheckResolution({placement}, options.target);
            std::vector<std::string> notes = ReprojectionNotes(placement, options, sourceName);
            if (request.notes) *request.notes = std::move(notes);
        };
        runImportObject(importer, request.moduleFile.string(), staged.stagedPath().string(),
                        request.destination, observer, checkReprojection, request.whenWritten);
    } catch (const Interrupted&) {
        throw;
    } catch (const UsageError&) {
        throw;
    } catch (...) {
        throwDescribed(std::current_exception(), request, sourceName, staged, describe);
    }
    // A signal that came as the import finished still drops the output.
    ThrowIfInterrupted();
    try {
        requireGeoTiff(staged.stagedPath(), request.destination);
        staged.commit();
    } catch (...) {
        throwDescribed(std::current_exception(), request, sourceName, staged, describe);
    }
}
