// sdts-import: imports USGS DEMs delivered as SDTS raster transfers into GeoTIFF grids,
// driving the ImportSDTS plug-in the way its GIS host does.
#include <cstdio>
#include <exception>

#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/FailureText.h"
#include "tools/Messages.h"
#include "tools/base/Interrupt.h"
#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"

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

int interrupted(const CommandLine& commandLine, const char* text) {
    std::fflush(stdout);
    PrintError(commandLine.progress, text, "", false);
    return ExitStatus::kSignalBase + InterruptSignal();
}

constexpr const char* kStopped = "interrupted; the unfinished output was removed";

}  // namespace

int main(int argc, char** argv) {
    const ParseOutcome parsed = ParseCommandLine(argc, argv);
    if (!parsed.run) {
        std::fputs(parsed.standardOutput.c_str(), stdout);
        std::fputs(parsed.standardError.c_str(), stderr);
        return parsed.exitStatus;
    }
    InstallInterruptHandlers();
    const CommandLine& commandLine = parsed.commandLine;
    try {
        const int status = runCommand(commandLine);
        // A signal that came as the command ended (standard output closed under it, a
        // hangup) still ends the run as interrupted; what it wrote is complete by then.
        std::fflush(stdout);
        if (InterruptRequested()) {
            return interrupted(commandLine,
                               "interrupted as the run ended; what it wrote is complete");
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
