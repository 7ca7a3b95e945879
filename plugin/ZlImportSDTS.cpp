// Construction, release and the small operations of the import object.
#include "plugin/ZlImportSDTS.h"

#include "base/StopFlag.h"
#include "base/TaskText.h"
#include "host/LocalizationManager.h"
#include "host/ReprojectionNet.h"
#include "host/SpatialAPI.h"
#include "plugin/HeaderRules.h"
#include "plugin/ImportTexts.h"
#include "plugin/RasterHeader.h"

namespace VISTREL {
namespace Solvers {

// Every cell the polling methods read is made here, so they have answers before an import starts:
// the reading text, 0.0 and no stop.
ZlImportSDTS::ZlImportSDTS() {
    taskDescription = std::make_unique<base::TaskText>(
        LocalizationManager::Instance().GetResourceString(kTaskKey_Reading));
    descriptionGet = false;
    sourceName.clear();
    progress = std::make_unique<std::atomic<double>>(0.0);
    m_sourceName.clear();
    m_grid.reset();
    terminate = std::make_unique<base::StopFlag>(false);
    coorSys = nullptr;
    projection = nullptr;
    reproject = false;
    reprojectTool.reset();
    header_ = std::make_unique<RasterHeaderMemo>();
}

ZlImportSDTS::~ZlImportSDTS() {
    Release();
}

bool ZlImportSDTS::ExportData(const std::string&, const std::string&) {
    return false;
}

double ZlImportSDTS::GetProgress() {
    // The tool is taken whole (or not at all) even while ImportData replaces it.
    if (std::shared_ptr<ReprojectionNet> tool = std::atomic_load(&reprojectTool)) {
        // While a tool is published its own progress is the answer; the copy's percentage counts
        // before and after that.
        return tool->GetReprojectionProgress();
    }
    return progress ? progress->load() : 0.0;
}

std::string ZlImportSDTS::GetTaskDescription() {
    return taskDescription ? taskDescription->get() : std::string();
}

bool ZlImportSDTS::TerminateCalculation() {
    // After Release there is nothing left to stop, which counts as stopped here, whereas
    // GetTerminate answers false.
    if (!terminate) return true;
    terminate->store(true);
    return terminate->load();
}

bool ZlImportSDTS::GetTerminate() {
    return terminate ? terminate->load() : false;
}

void ZlImportSDTS::setReprojectTool_(std::shared_ptr<ReprojectionNet> tool) {
    // Pairs with the atomic load in GetProgress, whose own shared pointer keeps a tool alive
    // through its call even when the import has just put null here.
    std::atomic_store(&reprojectTool, std::move(tool));
}

// The polling methods test for the null pointers left here, but runImport_ does not, so no import
// may follow. These resets are not atomic: polling from another thread must have ended first.
void ZlImportSDTS::Release() {
    try {
        progress.reset();
        taskDescription.reset();
        terminate.reset();
        m_grid.reset();
        setReprojectTool_(nullptr);
    } catch (...) {
        // Release never fails: whatever a destructor raised is dropped.
    }
}

}  // namespace Solvers
}  // namespace VISTREL
