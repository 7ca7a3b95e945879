// sdts-import: imports USGS DEMs delivered as SDTS raster transfers into GeoTIFF grids,
// driving the ImportSDTS plug-in the way its GIS host does.
#include <cstdio>
#include <exception>

#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/FailureText.h"
#include "tools/Interrupt.h"
#include "tools/ToolError.h"

namespace {

int runCommand(const CommandLine& commandLine) {
    switch (commandLine.command) {
        case Command::Info:
            return RunInfoCommand(commandLine);
        case Command::Import:
            return RunImportCommand(commandLine);
        case Command::Batch:
            return RunBatchCommand(commandLine);
        case Command::Demo:
            return RunDemoCommand(commandLine);
    }
    return ExitStatus::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    const ParseOutcome parsed = ParseCommandLine(argc, argv);
    if (!parsed.run) {
        std::fputs(parsed.standardOutput.c_str(), stdout);
        std::fputs(parsed.standardError.c_str(), stderr);
        return parsed.exitStatus;
    }
    InstallInterruptHandlers();
    try {
        return runCommand(parsed.commandLine);
    } catch (const Interrupted&) {
        std::fflush(stdout);
        std::fputs("sdts-import: error: interrupted; the unfinished output was removed\n", stderr);
        return ExitStatus::kInterrupted;
    } catch (...) {
        std::fflush(stdout);
        std::fprintf(stderr, "sdts-import: error: %s\n",
                     DescribeFailure(std::current_exception()).c_str());
        return ExitStatus::kFailure;
    }
}
