/*
 * Turns a parsed command line into the option structs the engine takes for an import, a batch or a
 * mosaic. Each of the three conversions starts from a default-constructed struct, sends its import
 * settings through one shared resolve, and then copies what its own command adds. One table pairs
 * resampling names with engine methods and serves the lookups in both directions as well as the
 * list of names. An unreadable target system ends the conversion with an exception, before the
 * remaining fields are set.
 */
#include "tools/Options.h"

#include "base/ZlHostLibraryException.h"
#include "base/ZlIncorrectCoorSysException.h"
#include "engine/services/Systems.h"
#include "tools/CommandLine.h"
#include "tools/base/ToolError.h"

namespace {

struct ResamplingEntry {
    std::string name;  // as GDAL's tools name the method
    engine::Resampling method;
};
// ResamplingNames lists the names in this order, and ResamplingName falls back to the entry at
// index 1, so moving rows changes both.
const ResamplingEntry kResampling[] = {
    {"nearest", engine::Resampling::Nearest}, {"bilinear", engine::Resampling::Bilinear},
    {"cubic", engine::Resampling::Cubic},     {"cubicspline", engine::Resampling::CubicSpline},
    {"lanczos", engine::Resampling::Lanczos}, {"average", engine::Resampling::Average},
};

// The system --t-srs names; empty without one.
engine::TargetSystem targetSystemOf(const TargetOptions& options) {
    if (options.srs.empty()) return {};
    try {
        return engine::ReadTargetSystem(options.srs);
    } catch (const ZlIncorrectCoorSysException& e) {
        // The short text is for the user; the exception's type and full message travel separately
        // as the detail.
        throw UsageError("--t-srs: cannot read \"" + options.srs + "\"" +
                             (e.detail().empty() ? "" : ": " + e.detail()),
                         std::string(e.typeName()) + ": " + e.fullMessage());
    } catch (const ZlHostLibraryException& e) {
        // Not the text's fault: the program is incomplete.
        throw ToolError(e.message(), std::string(e.typeName()) + ": " + e.fullMessage());
    } catch (const BaseException& e) {
        throw UsageError("--t-srs: cannot read \"" + options.srs + "\": " + e.message(),
                         std::string(e.typeName()) + ": " + e.fullMessage());
    }
}

// What import, batch and mosaic share, over the defaults of options.
void resolve(const CommandLine& commandLine, engine::ImportOptions& options) {
    const TargetOptions& target = commandLine.target;
    options.target.system = targetSystemOf(target);
    // Without a value the engine's default stays. One value serves both axes: {30} gives 30 and
    // 30, while {30, 10} gives X 30 and Y 10.
    if (!target.resolution.empty()) {
        options.target.resolutionX = target.resolution.front();
        options.target.resolutionY =
            target.resolution.size() > 1 ? target.resolution[1] : target.resolution.front();
    }
    // A name outside the table leaves options.warp.resampling untouched, so the default method
    // holds.
    ResamplingOf(target.resampling, options.warp.resampling);
    options.warp.allowBallpark = target.allowBallpark;
    if (!commandLine.unit.empty()) options.heights.unit = commandLine.unit;
    // Assigned in either case, unlike the unit above: a datum other than NAVD88 sets this to
    // false, whatever the default was.
    options.heights.toNavd88 = commandLine.verticalDatum == "NAVD88";
    options.preview.path = commandLine.preview;
}

}  // namespace

const std::vector<std::string>& ResamplingNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const ResamplingEntry& e : kResampling)
            n.push_back(e.name);
        return n;
    }();
    return names;
}

// out is written only on a match, which lets a caller preset it with a default.
bool ResamplingOf(const std::string& name, engine::Resampling& out) {
    for (const ResamplingEntry& e : kResampling) {
        if (name == e.name) {
            out = e.method;
            return true;
        }
    }
    return false;
}

const std::string& ResamplingName(engine::Resampling method) {
    for (const ResamplingEntry& e : kResampling) {
        if (e.method == method) return e.name;
    }
    return kResampling[1].name;
}

engine::ImportOptions ImportOptionsOf(const CommandLine& commandLine) {
    engine::ImportOptions options;
    resolve(commandLine, options);
    return options;
}

engine::BatchOptions BatchOptionsOf(const CommandLine& commandLine) {
    engine::BatchOptions options;
    resolve(commandLine, options.import);
    options.jobs = commandLine.jobs;
    options.overwrite = commandLine.overwrite;
    options.skipExisting = commandLine.skipExisting;
    options.previews = commandLine.previews;
    return options;
}

engine::MosaicOptions MosaicOptionsOf(const CommandLine& commandLine) {
    engine::MosaicOptions options;
    resolve(commandLine, options.import);
    options.jobs = commandLine.jobs;
    options.skipBroken = commandLine.skipBroken;
    return options;
}
