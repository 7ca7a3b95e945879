// import FILE OUT.tif [--t-srs SRS ...] [--overwrite] [--preview PNG] [--progress MODE]: one
// transfer into one GeoTIFF, and its picture.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/base/ToolError.h"
#include "tools/commands/Commands.h"
#include "tools/commands/ImportJob.h"
#include "tools/commands/Options.h"
#include "tools/commands/ReprojectionCheck.h"
#include "tools/display/ImportSummary.h"
#include "tools/display/Messages.h"
#include "tools/display/ProgressDisplay.h"
#include "tools/input/TransferInput.h"
#include "tools/staging/PreviewFile.h"
#include "tools/staging/StagedOutput.h"

namespace fs = std::filesystem;

int RunImportCommand(const CommandLine& commandLine) {
    const engine::ImportOptions options = ImportOptionsOf(commandLine);
    const fs::path destination = commandLine.output;
    // Refused before an archive is unpacked; once the inputs are known, an output that is
    // one of them is refused before anything is written.
    const fs::path preview = options.preview.path;
    CheckDestination(destination, commandLine.overwrite, nullptr);
    if (!preview.empty()) {
        CheckPreviewDestination(preview, destination, commandLine.overwrite, nullptr);
    }
    const TransferInput input(commandLine.file);
    CheckDestination(destination, commandLine.overwrite, &input.inputs());
    if (!preview.empty()) {
        CheckPreviewDestination(preview, destination, commandLine.overwrite, &input.inputs());
    }
    // A cell size that cannot work is refused before anything is made.
    if (options.target.reprojects()) CheckResolution({input.moduleFile()}, options.target);
    const OutputDirectory directory(destination.parent_path());
    if (!directory.made().empty()) {
        PrintNote(commandLine.progress, "made the directory " + directory.made().string());
    }

    ImportRequest request;
    request.moduleFile = input.moduleFile();
    request.destination = destination;
    request.overwrite = commandLine.overwrite;
    request.options = options;
    request.inputs = &input.inputs();
    request.describe = [&input](const std::string& text) { return input.describe(text); };
    request.sourceName = input.moduleDisplayName();
    std::vector<std::string> notes;
    request.notes = &notes;
    // The summary reads the written file back where the import ran.
    std::string summary;
    request.whenWritten = [&](const fs::path& written) {
        summary = ImportSummary(written.string(), destination.string());
    };

    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    {
        const ProgressDisplay::Mode mode = ProgressDisplay::ModeFor(stderr, commandLine.progress);
        ProgressDisplay display(stderr, mode, ProgressDisplay::TerminalColumns(stderr));
        // Without a display nothing watches the import: it runs unobserved.
        ProgressObserver observer;
        if (mode != ProgressDisplay::Mode::Quiet) {
            observer = [&](const std::string& task, double percent) {
                display.update(task, percent, elapsed());
            };
        }
        RunImport(request, observer);
        display.complete(elapsed());
    }
    for (const std::string& note : notes)
        PrintNote(commandLine.progress, note);
    PrintOutputLine(summary);
    if (!preview.empty()) {
        std::fflush(stdout);
        const std::string written = WritePreviewFile(destination, preview, options.preview.maxSide,
                                                     commandLine.overwrite, &input.inputs());
        PrintOutputLine(written);
    }
    return ExitStatus::kSuccess;
}
