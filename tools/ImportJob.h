// One import driven the way the host drives the plug-in: an import object with the map's
// system set, CanImportFile and CheckImportFileSize, then ImportData on a worker thread while
// this thread polls GetProgress and GetTaskDescription and calls TerminateCalculation when
// the user interrupts, and Release at the end.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

struct MapSystem;

namespace VISTREL {
namespace Solvers {
class ZlImportSDTS;
}  // namespace Solvers
}  // namespace VISTREL

struct ImportRequest {
    std::filesystem::path moduleFile;   // any module file of the transfer
    std::filesystem::path destination;  // the GeoTIFF to write
    bool overwrite = false;             // replace an existing destination
    const MapSystem* target = nullptr;  // the map's system (--t-srs); null keeps the transfer's
    // Turns texts naming temporary paths into what the user knows (an archive's name); may be
    // empty.
    std::function<std::string(const std::string&)> describe;
    std::string sourceName;  // the transfer as the user named it, for messages
};

// Called about ten times a second with the task description and the progress in percent.
using ProgressObserver = std::function<void(const std::string& task, double percent)>;

// Runs the import; when it returns the GeoTIFF is complete at the destination. Throws
// ToolError with the whole text of a failure (the transfer, what went wrong, the modules it
// lacks) or Interrupted; in both cases nothing is left at the destination.
void RunImport(const ImportRequest& request, const ProgressObserver& observer);

// The host's first question, CanImportFile: throws ToolError naming source when the import
// object does not take the file; its own exceptions pass through.
void RequireAcceptable(VISTREL::Solvers::ZlImportSDTS& importer, const std::string& source);
