/*
 * Checks a requested reprojection before any warp, working from each grid's placement and the
 * coordinate operation the engine picks for it. The resolution check merges the grids' footprints
 * in the target system, predicts the size of the output and throws when that is unusable, wording
 * the refusal around the finest grid. The overload for module files reads the placements and hands
 * them to the same check. The notes function first settles whether the operation's accuracy is
 * acceptable and then describes the datum shift.
 */
#include "tools/commands/ReprojectionCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/crs/CoordinateOperation.h"
#include "engine/services/Systems.h"
#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"

namespace {

// A --resolution may give at most this many times the grids' cells.
constexpr double kMaxCellRatio = 100.0;

// A unit's name for more than one: "degrees", "metres", "US survey feet".
std::string plural(const std::string& unit) {
    // The last four letters alone are compared, so "US survey foot" keeps its first ten characters
    // and becomes "US survey feet".
    if (unit.empty()) return "its units";
    const std::string foot = "foot";
    if (unit.size() >= foot.size() && unit.compare(unit.size() - 4, 4, foot) == 0) {
        return unit.substr(0, unit.size() - 4) + "feet";
    }
    return unit + "s";
}

// Two significant digits: 0.00032, 98, 30, 120.
std::string roughly(double v) {
    // Zero, negative and non-finite values are printed as they are, since the logarithm below has
    // no use for them.
    if (!(v > 0.0) || !std::isfinite(v)) return FormatNumber(v);
    // The step is one unit of the second significant digit: for 0.000318 the logarithm's floor is
    // -4, the step 0.00001, and 31.8 steps round to 32, giving 0.00032. For 123 the step is 10 and
    // the result 120.
    const double step = std::pow(10.0, std::floor(std::log10(v)) - 1.0);
    return FormatNumber(std::round(v / step) * step);
}

// "30 m" for a cell size in metres, otherwise the number and the unit's plural.
std::string sourceCells(double size, const std::string& unit) {
    return FormatNumber(size) + (unit == "metre" ? " m" : " " + plural(unit));
}

}  // namespace

void CheckResolution(const std::vector<TransferPlacement>& grids,
                     const engine::ImportOptions::TargetGrid& target) {
    const double resolutionX = target.resolutionX;
    const double resolutionY = target.resolutionY;
    if (!target.hasResolution() || grids.empty()) return;
    const std::string& wkt = target.system.definition();

    // The box starts inside out, with its minima at the largest double and its maxima at the
    // lowest, so the first usable footprint replaces all four sides.
    double west = std::numeric_limits<double>::max();
    double south = west;
    double east = -west;
    double north = -west;
    double cells = 0.0;
    const TransferPlacement* finest = nullptr;
    engine::CoordinateOperation finestOperation;
    for (const TransferPlacement& grid : grids) {
        const engine::CoordinateOperation op = engine::CoordinateOperationFor(
            grid.crsWkt, wkt, grid.geoTransform, grid.width, grid.height);
        // A grid without a usable operation adds neither area nor cells. The negated comparison
        // also drops a cell size that is not a number.
        if (op.pipeline.empty() || !(op.cellX > 0.0)) continue;
        west = std::min(west, op.footprint[0]);
        south = std::min(south, op.footprint[1]);
        east = std::max(east, op.footprint[2]);
        north = std::max(north, op.footprint[3]);
        cells += static_cast<double>(grid.width) * grid.height;
        // The absolute value lets a negative cell width compare by size; on a tie the earlier grid
        // stays. Its operation is kept along with it because the message needs that operation's
        // units and cell size.
        if (!finest || std::fabs(grid.geoTransform[1]) < std::fabs(finest->geoTransform[1])) {
            finest = &grid;
            finestOperation = op;
        }
    }
    // No grid could be carried over, so there is no footprint to measure.
    if (!finest) return;
    // As the warper counts them for a cell size: the footprint's extent over it, rounded.
    const double columns = std::max(1.0, std::floor((east - west) / resolutionX + 0.5));
    // Each count is at least 1. A 10,000 m extent at 30 m gives 333, while an extent of 0.1
    // degrees at a resolution of 30 rounds to 0, is raised to 1 and counts as too few.
    const double rows = std::max(1.0, std::floor((north - south) / resolutionY + 0.5));
    const bool tooFew = columns < 2.0 || rows < 2.0;
    // Both sides are doubles, so a huge count cannot wrap around. For a single 400 x 400 grid the
    // limit is 16,000,000 cells.
    const bool tooMany = columns * rows > kMaxCellRatio * cells;
    if (!tooFew && !tooMany) return;

    const std::string given =
        FormatNumber(resolutionX) +
        (resolutionY != resolutionX ? " " + FormatNumber(resolutionY) : std::string());
    // The limit is quoted when there are too many cells; for too few, the counts themselves show
    // the trouble.
    const std::string gives =
        "--resolution " + given + " gives " + FormatNumber(columns) + " x " + FormatNumber(rows) +
        " cells" +
        (tooMany ? ", more than " + FormatNumber(kMaxCellRatio) + " times the " +
                       (grids.size() > 1 ? "transfers' " : "transfer's ") + FormatNumber(cells)
                 : std::string());
    const std::string unit = plural(finestOperation.targetUnit);
    const std::string whose = grids.size() > 1 ? "the transfers' finest" : "the transfer's";
    // The geometric mean gives one figure for a cell whose sides differ in the target: 0.0004 by
    // 0.00025 comes out as about 0.00032.
    throw UsageError(gives + ": " + target.system.label() + " is in " + unit + "; " + whose + " " +
                     sourceCells(std::fabs(finest->geoTransform[1]), finestOperation.sourceUnit) +
                     " cells are about " +
                     roughly(std::sqrt(finestOperation.cellX * finestOperation.cellY)) + " " +
                     unit);
}

void CheckResolution(const std::vector<std::filesystem::path>& moduleFiles,
                     const engine::ImportOptions::TargetGrid& target) {
    // Returns before any header is opened, as there would be nothing to compare.
    if (!target.hasResolution()) return;
    std::vector<TransferPlacement> grids;
    for (const std::filesystem::path& moduleFile : moduleFiles) {
        try {
            grids.push_back(ReadTransferPlacement(moduleFile.string()));
        } catch (...) {
            // Read again, and refused with its reason, when its turn comes.
        }
    }
    CheckResolution(grids, target);
}

std::vector<std::string> ReprojectionNotes(const TransferPlacement& grid,
                                           const engine::ImportOptions& options,
                                           const std::string& source) {
    const engine::CoordinateOperation op =
        engine::CoordinateOperationFor(grid.crsWkt, options.target.system.definition(),
                                       grid.geoTransform, grid.width, grid.height);
    // The accuracy is settled before any note is made, so a refused shift yields an error naming
    // the source and no notes.
    try {
        engine::RequireKnownAccuracy(op, options.warp.allowBallpark);
    } catch (const engine::BallparkRefused& e) {
        throw ToolError(source + ": " + engine::BallparkAdvice(e.what()));
    }
    return engine::DatumShiftNotes(op);
}
