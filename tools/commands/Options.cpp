/*
 * Turns a parsed command line into the options values that the import, batch and mosaic engines
 * take. The three public functions each start from a default-constructed value and pass its import
 * part through resolve, so a shared choice is resolved the same way for every command; batch and
 * mosaic then add their own fields. Reading the target system is the step here that turns engine
 * failures into the tool's usage and tool errors.
 */
#include "tools/commands/Options.h"

#include "base/ZlHostLibraryException.h"
#include "base/ZlIncorrectCoorSysException.h"
#include "engine/services/Systems.h"
#include "tools/base/ToolError.h"
#include "tools/commands/CommandLine.h"

namespace {

// The system --t-srs names; empty without one.
engine::TargetSystem targetSystemOf(const TargetOptions& options) {
    if (options.srs.empty()) return {};
    // Handlers are tried in order, so the general BaseException one has to stay last. Each puts a
    // short text first and keeps the exception's type and full message as the detail.
    try {
        return engine::ReadTargetSystem(options.srs);
    } catch (const ZlIncorrectCoorSysException& e) {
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
    // One value serves both axes: "30" gives 30 x 30, while "30 20" gives X 30 and Y 20. With
    // none, the defaults stay.
    if (!target.resolution.empty()) {
        options.target.resolutionX = target.resolution.front();
        options.target.resolutionY =
            target.resolution.size() > 1 ? target.resolution[1] : target.resolution.front();
    }
    engine::ResamplingOf(target.resampling, options.warp.resampling);
    options.warp.allowBallpark = target.allowBallpark;
    options.encoding = commandLine.encoding;
    // An empty unit leaves the default in place, whereas the datum flag below is assigned every
    // time: any text other than exactly "NAVD88", the empty one included, turns it off.
    if (!commandLine.unit.empty()) options.heights.unit = commandLine.unit;
    options.heights.toNavd88 = commandLine.verticalDatum == "NAVD88";
    options.preview.path = commandLine.preview;
}

}  // namespace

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
