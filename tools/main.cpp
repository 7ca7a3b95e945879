// sdts-import: imports USGS DEMs delivered as SDTS raster transfers into GeoTIFF grids,
// driving the ImportSDTS plug-in the way its GIS host does.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tools/base/Interrupt.h"
#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"
#include "tools/commands/CommandLine.h"
#include "tools/commands/Commands.h"
#include "tools/display/FailureText.h"
#include "tools/display/Messages.h"
#include "tools/display/ProgressWriter.h"
#include "tools/staging/RunRecord.h"

namespace {

int runCommand(const CommandLine& commandLine) {
    switch (commandLine.command) {
        case Command::Info:
            return RunInfoCommand(commandLine);
        case Command::Import:
            return RunImportCommand(commandLine);
        case Command::Batch:
            return RunBatchCommand(commandLine);
        case Command::Mosaic:
            return RunMosaicCommand(commandLine);
        case Command::Demo:
            return RunDemoCommand(commandLine);
    }
    return ExitStatus::kUsage;
}

// The error line of a run a signal stopped, saying what stays and what went.
int interrupted(const CommandLine& commandLine, const std::string& text) {
    std::fflush(stdout);
    PrintError(commandLine.progress, text + "; " + run_record::Summary(), "", false);
    return ExitStatus::kSignalBase + InterruptSignal();
}

constexpr const char* kStopped = "interrupted";

}  // namespace

int main(int argc, char** argv) {
    const ParseOutcome parsed = ParseCommandLine(argc, argv);
    if (!parsed.run) {
        std::fputs(parsed.standardOutput.c_str(), stdout);
        std::fputs(parsed.standardError.c_str(), stderr);
        return parsed.exitStatus;
    }
    const CommandLine& commandLine = parsed.commandLine;
    // A grid's buffers (rows of its whole width, compressed tiles) are made on one thread and
    // freed on another: with an arena of its own per thread, malloc keeps what each freed, and
    // the peak grows with the threads (a 20000 x 20000 import with 15 threads took twice what
    // it took with one arena; a mosaic spanning UTM zones three times its live buffers). One
    // arena, unless the environment says otherwise, keeps the peak at the live buffers at the
    // same speed: the allocations are few and large. Not for a batch: its imports at once,
    // each allocating on threads of its own, contend for one arena (120 quads into EPSG:4326
    // took a tenth longer, in the kernel), and each holds small grids; nor for a reprojection:
    // GDAL's warper allocates its chunks on its own threads, which then queue for the one arena
    // (a 4000 x 4000 grid into EPSG:4326 took 1.3 s instead of 0.7 s, at the same peak).
    if (!std::getenv("MALLOC_ARENA_MAX") && commandLine.command != Command::Batch &&
        commandLine.target.srs.empty()) {
        mallopt(M_ARENA_MAX, 1);
    }
    InstallInterruptHandlers();
    try {
        const int status = runCommand(commandLine);
        // What progress still waits for the reader is written before the run ends.
        progress_writer::WriteAndWait("");
        // A signal that came as the command ended (standard output closed under it, a
        // hangup) still ends the run as interrupted; what it wrote is complete by then.
        std::fflush(stdout);
        if (InterruptRequested()) {
            return interrupted(commandLine, "interrupted as the run ended");
        }
        return status;
    } catch (const Interrupted&) {
        return interrupted(commandLine, kStopped);
    } catch (const UsageError& e) {
        std::fflush(stdout);
        if (commandLine.verbose && !e.detail().empty()) {
            std::fprintf(stderr, "sdts-import: detail: %s\n", ShownText(e.detail()).c_str());
        }
        std::fprintf(stderr, "%s\nsdts-import: error: %s\n", commandLine.usage.c_str(),
                     ShownText(e.what()).c_str());
        return ExitStatus::kUsage;
    } catch (...) {
        std::fflush(stdout);
        // A failure caused by the interruption itself (a write to a closed pipe) is the
        // interruption.
        if (InterruptRequested()) return interrupted(commandLine, kStopped);
        const FailureText text = DescribeFailure(std::current_exception());
        PrintError(commandLine.progress, text.plain, text.detail, commandLine.verbose);
        return ExitStatus::kFailure;
    }
}
