/*
 * Takes the facts from the in-process record first and opens the file only when that record has
 * none, then appends the pieces in a fixed order, replacing a missing coordinate system or
 * elevation range with words that say so.
 */
#include "tools/display/ImportSummary.h"

#include <cmath>

#include "engine/services/RasterReadBack.h"
#include "engine/services/WrittenFiles.h"
#include "host/ZlSystem.h"
#include "tools/base/TextFormat.h"

std::string ImportSummary(const std::string& path, const std::string& shownAs) {
    const std::string& name = shownAs.empty() ? path : shownAs;
    // What the writer knew, else the file read back.
    engine::RasterFileInfo info;
    if (!engine::WrittenFiles::Find(path, info) &&
        !engine::ReadRasterFileInfo(ZlSystem::Utf8ToWide(path), info)) {
        return name + ": written";
    }
    const std::string& unit = info.unitType;
    // The cell sizes are shown without their sign: a north-up raster has a negative row step, so
    // steps of 30 and -30 read as 30 x 30.
    std::string line = name + (info.title.empty() ? "" : " (" + info.title + ")") + ": " +
                       std::to_string(info.width) + " x " + std::to_string(info.height) +
                       " cells of " + FormatNumber(std::fabs(info.geoTransform[1])) + " x " +
                       FormatNumber(std::fabs(info.geoTransform[5])) + ", " +
                       (info.crsName.empty() ? "no coordinate system" : info.crsName);
    if (info.hasValid) {
        line += ", elevation " + FormatNumber(info.minValue) + " to " +
                FormatNumber(info.maxValue) + (unit.empty() ? "" : " " + unit);
    } else {
        line += ", no valid cells";
    }
    return line;
}
