/*
 * Turns the target options into a MapSystem that carries its reprojection settings. The system
 * text is parsed first, and host exceptions raised there become UsageError or ToolError; only then
 * are resampling, ballpark permission and resolution set on the CoorSys. One table pairs method
 * names with codes, and both the list of names and the look-up read it, so the two cannot
 * disagree.
 */
#include "tools/TargetSystem.h"

#include "host/ReprojectionNet.h"
#include "host/base/ZlHostLibraryException.h"
#include "host/base/ZlIncorrectCoorSysException.h"
#include "tools/base/ToolError.h"

namespace {

struct ResamplingEntry {
    const char* name;  // as GDAL's tools name the method
    int code;
};
// The order here is the order ResamplingNames() gives; a name added is at once listed and
// accepted.
const ResamplingEntry kResampling[] = {
    {"nearest", ReprojectionNet::kNearest}, {"bilinear", ReprojectionNet::kBilinear},
    {"cubic", ReprojectionNet::kCubic},     {"cubicspline", ReprojectionNet::kCubicSpline},
    {"lanczos", ReprojectionNet::kLanczos}, {"average", ReprojectionNet::kAverage},
};

}  // namespace

const std::vector<std::string>& ResamplingNames() {
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const ResamplingEntry& e : kResampling)
            n.push_back(e.name);
        return n;
    }();
    return names;
}

int ResamplingCode(const std::string& name) {
    for (const ResamplingEntry& e : kResampling) {
        if (name == e.name) return e.code;
    }
    return -1;
}

std::unique_ptr<MapSystem> ReadTargetSystem(const TargetOptions& options) {
    if (options.srs.empty()) return nullptr;
    std::unique_ptr<MapSystem> system;
    try {
        system = std::make_unique<MapSystem>(MakeMapSystem(options.srs));
    } catch (const ZlIncorrectCoorSysException& e) {
        throw UsageError("--t-srs: cannot read \"" + options.srs + "\"" +
                             (e.detail().empty() ? "" : ": " + e.detail()),
                         std::string(e.typeName()) + ": " + e.fullMessage());
    } catch (const ZlHostLibraryException& e) {
        // Not the text's fault: the program is incomplete.
        throw ToolError(e.message(), std::string(e.typeName()) + ": " + e.fullMessage());
    } catch (const BaseException& e) {
        // Handlers are tried in order, so this general one has to stay last.
        throw UsageError("--t-srs: cannot read \"" + options.srs + "\": " + e.message(),
                         std::string(e.typeName()) + ": " + e.fullMessage());
    }
    // An empty name is passed on as -1, and so is one the table lacks.
    system->coorSys->SetResamplingMethod(ResamplingCode(options.resampling));
    system->coorSys->SetAllowBallpark(options.allowBallpark);
    if (!options.resolution.empty()) {
        const double x = options.resolution.front();
        // One value 30 gives 30 by 30; the values 30 and 20 give 30 by 20.
        const double y = options.resolution.size() > 1 ? options.resolution[1] : x;
        system->coorSys->SetResolution(x, y);
    }
    return system;
}
