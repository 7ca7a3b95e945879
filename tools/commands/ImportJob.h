// One import driven the way the host drives the plug-in: an import object with the map's
// system set; CanImportFile, CheckImportFileSize, then ImportData, all three on the calling
// thread's import thread (one per calling thread, kept while it lives, so that the
// libraries' per-thread state serves every import it runs), while the calling thread polls
// GetProgress and GetTaskDescription and calls TerminateCalculation when a signal arrives;
// Release at the end.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/ImportOptions.h"
#include "tools/base/ToolError.h"

class InputFiles;
class StagingArea;

namespace VISTREL {
namespace Solvers {
class ZlImportSDTS;
}  // namespace Solvers
}  // namespace VISTREL

struct ImportRequest {
    std::filesystem::path moduleFile;   // any module file of the transfer
    std::filesystem::path destination;  // the GeoTIFF to write; its directory exists
    bool overwrite = false;             // replace an existing destination
    // What the user chose (the target grid, the warp, the heights, the encoding); the defaults
    // keep the transfer's system and heights.
    engine::ImportOptions options;
    // Files the run reads: a destination that is one of them is refused. May be null.
    const InputFiles* inputs = nullptr;
    // Turns texts naming temporary paths into what the user knows (an archive's name); may be
    // empty.
    std::function<std::string(const std::string&)> describe;
    std::string sourceName;  // the transfer as the user named it, for messages
    // With a target: filled with the notes on what the reprojection does to the positions (the
    // datum shift and its accuracy), found before the cells are read. May be null.
    std::vector<std::string>* notes = nullptr;
    // Run on the import's own thread once the GeoTIFF is complete at its staged place (given),
    // before it is moved to the destination: work that reads the result finds that thread's
    // library state ready (PROJ's context above all). May be empty; must not throw.
    std::function<void(const std::filesystem::path& written)> whenWritten;
    // The private directory the output is staged in, shared with the other outputs of a batch;
    // null for one of its own.
    StagingArea* staging = nullptr;
};

// Called about ten times a second with the task description and the progress in percent.
using ProgressObserver = std::function<void(const std::string& task, double percent)>;

// Runs the import; when it returns the GeoTIFF is complete at the destination. With a target,
// the reprojection is checked before the cells are read (ReprojectionCheck): a --resolution
// that cannot work throws UsageError. Throws ToolError, its text in plain words (the file concerned
// and what is wrong; for a transfer the import could not read, what the program finds wrong with
// it, down to the first bad row), its detail what the layers reported; or Interrupted. In both
// cases nothing is left at the destination.
void RunImport(const ImportRequest& request, const ProgressObserver& observer);

// A failure of reading the transfer of moduleFile (named sourceName for the user) into
// destination, in plain words: what the program finds wrong with the transfer when the
// failure is the transfer's and says little, else the module at fault or the file concerned
// and the layers' reason; detail what the layers reported. The failure is not rethrown.
ToolError DescribeReadFailure(const std::exception_ptr& failure,
                              const std::filesystem::path& moduleFile,
                              const std::string& sourceName,
                              const std::filesystem::path& destination);

// The host's first question, CanImportFile: throws ToolError naming source when the import
// object does not take the file; its own exceptions pass through.
void RequireAcceptable(VISTREL::Solvers::ZlImportSDTS& importer, const std::string& source);
