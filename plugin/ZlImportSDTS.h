// ZlImportSDTS: the object through which the host imports an SDTS raster transfer into a new
// grid layer. The host creates it, sets coorSys, projection and reproject, asks CanImportFile
// and CheckImportFileSize, runs ImportData on one thread while another polls GetProgress and
// GetTaskDescription and may call TerminateCalculation, and calls Release at the end.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/ImportOptions.h"
#include "sdts/ImportSDTSExports.h"

class CoorSys;
class Projection;
class SpatialAPI;
class ReprojectionNet;
namespace base {
class StopFlag;
class TaskText;
}  // namespace base
class RasterHeaderMemo;
namespace engine {
struct GridMetadata;
}  // namespace engine

namespace VISTREL {
namespace Solvers {

class IMPORTSDTS_API ZlImportSDTS {
public:
    ZlImportSDTS();
    ~ZlImportSDTS();
    ZlImportSDTS(const ZlImportSDTS&) = delete;
    ZlImportSDTS& operator=(const ZlImportSDTS&) = delete;

    // True when sourceName is a readable SDTS transfer whose system can reach the map's.
    bool CanImportFile(const std::string& sourceName);
    // Sets length to the bytes the new layer needs; true when destName's volume has them.
    bool CheckImportFileSize(const std::string& sourceName, const std::string& destName,
                             uint64_t& length);
    // Imports sourceName into a new grid at destName; false only for unusable names.
    bool ImportData(const std::string& sourceName, const std::string& destName);
    // The plug-in does not export: always false.
    bool ExportData(const std::string& sourceName, const std::string& destName);

    // Safe to call from another thread while ImportData runs.
    double GetProgress();
    std::string GetTaskDescription();
    bool TerminateCalculation();
    bool GetTerminate();

    // Frees everything the object holds; a second call does nothing. Never throws.
    void Release();

private:
    struct ImportRun;
    void runImport_(const std::string& sourceName, const std::string& destName, ImportRun& run);
    void cleanUpFailedImport_(ImportRun& run) noexcept;
    // Records what the transfer says about itself and about its heights on the store.
    void describeGrid_(const engine::GridMetadata& description);
    void setReprojectTool_(std::shared_ptr<ReprojectionNet> tool);

    // Fields in the order of the host's object model. progress and terminate live in cells of
    // their own: their addresses go to the pyramid builder and the reprojection tool.
    std::unique_ptr<base::TaskText> taskDescription;
    std::string sourceName;
    bool descriptionGet = false;
    std::unique_ptr<std::atomic<double>> progress;
    std::unique_ptr<base::StopFlag> terminate;
    std::unique_ptr<SpatialAPI> m_grid;
    std::string m_sourceName;
    std::shared_ptr<ReprojectionNet> reprojectTool;  // swapped atomically: GetProgress reads it
    std::unique_ptr<RasterHeaderMemo> header_;       // the header of the import under way

public:
    // The map's target system, set by the host (not owned).
    CoorSys* coorSys = nullptr;
    Projection* projection = nullptr;
    bool reproject = false;
    // Host addition: what the user chose for the import (engine::ImportOptions; the defaults
    // keep the transfer's heights and system): the heights (their unit, NAVD 1988), the
    // reprojection's resampling, cell size and ballpark rule (the map's system itself is
    // coorSys and projection), and the file's encoding. Heights the transfer cannot give as
    // asked make ImportData throw ZlIncorrectFileFormatException saying why, before anything is
    // written.
    engine::ImportOptions options;
};

}  // namespace Solvers
}  // namespace VISTREL
