// import FILE OUT.tif [--t-srs SRS] [--overwrite] [--quiet]: one transfer into one GeoTIFF.
#include <chrono>
#include <cstdio>

#include "tools/Commands.h"
#include "tools/ImportJob.h"
#include "tools/ImportSummary.h"
#include "tools/ProgressDisplay.h"
#include "tools/StagedOutput.h"
#include "tools/TargetSystem.h"
#include "tools/ToolError.h"
#include "tools/TransferHeader.h"
#include "tools/TransferInput.h"

namespace {

// The elevation unit for the summary; "" when the header cannot be read again.
std::string elevationUnit(const std::string& moduleFile) {
    // Runs after the GeoTIFF is written, so a failure here costs the summary its unit and does not
    // fail a finished import.
    try {
        return ReadTransferHeader(moduleFile).raw.pszZUnitName;
    } catch (...) {
        return "";
    }
}

}  // namespace

int RunImportCommand(const CommandLine& commandLine) {
    const std::unique_ptr<MapSystem> target = ReadTargetSystem(commandLine.targetSrs);
    // Refused before an archive is unpacked.
    CheckDestination(commandLine.output, commandLine.overwrite);
    // Stays alive to the end of the function: the describe callback refers to it, and the summary
    // reads its module file again after the import.
    const TransferInput input(commandLine.file);

    ImportRequest request;
    request.moduleFile = input.moduleFile();
    request.destination = commandLine.output;
    request.overwrite = commandLine.overwrite;
    // The request gets a plain pointer; target keeps the ownership and has to outlive RunImport.
    request.target = target.get();
    request.describe = [&input](const std::string& text) { return input.describe(text); };
    request.sourceName = input.moduleDisplayName();

    const auto start = std::chrono::steady_clock::now();
    {
        // The inner block destroys the display before the summary is printed, so progress has
        // ended by then.
        ProgressDisplay display(stderr, ProgressDisplay::ModeFor(stderr, commandLine.quiet),
                                ProgressDisplay::TerminalColumns(stderr));
        RunImport(request, [&](const std::string& task, double percent) {
            // Seconds since just before the display was made; reading the target system and
            // opening the input are not counted.
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            display.update(task, percent, elapsed.count());
        });
    }
    // The summary goes to standard output and progress to stderr, so redirecting one leaves the
    // other alone.
    std::printf(
        "%s\n",
        ImportSummary(commandLine.output, elevationUnit(input.moduleFile().string())).c_str());
    return ExitStatus::kSuccess;
}
