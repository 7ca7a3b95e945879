/*
 * Turns the fields of a chosen operation into the sentences a user reads, and enforces the rule on
 * ballparks. The text builders return an empty string when their case does not apply, which
 * DatumShiftNotes uses to leave out the grid note. RequireKnownAccuracy and ballparkRefusal test
 * the same condition, so a thrown refusal always has its message.
 */
#include "engine/crs/CoordinateOperation.h"

#include <string>
#include <vector>

#include "base/NumberText.h"

namespace engine {

std::string CoordinateOperation::text() const {
    if (!changesDatum()) return {};
    // An accuracy of exactly 0 counts as known; only a negative one reads "unknown".
    return datumShift + ", " +
           (accuracy >= 0.0 ? base::NumberText(accuracy, 4) + " m" : "accuracy unknown");
}

std::string CoordinateOperation::ballparkRefusal() const {
    if (!isBallpark()) return {};
    return "PROJ knows no datum shift of known accuracy between these systems here: its "
           "ballpark, \"" +
           datumShift +
           "\", takes the latitudes and longitudes of one datum as those of the other, which puts "
           "the cells tens to hundreds of metres off";
}

std::string CoordinateOperation::gridNote() const {
    if (missingGrids.empty()) return {};
    std::string grids;
    std::string files;
    for (size_t i = 0; i < missingGrids.size(); ++i) {
        // Two grids read "a and b", three "a, b and c". The first index is tested before the last,
        // so a lone grid gets no joining word.
        grids += (i == 0 ? "" : i + 1 == missingGrids.size() ? " and " : ", ") + missingGrids[i];
        files += " --file " + missingGrids[i];
    }
    const bool one = missingGrids.size() == 1;
    return "a more accurate datum shift, " + betterShift + ", " +
           base::NumberText(betterAccuracy, 4) + " m, needs the grid" + (one ? " " : "s ") + grids +
           ", not installed: download " + (one ? "it" : "them") +
           " from https://cdn.proj.org/ into " +
           (gridDirectory.empty() ? std::string() : gridDirectory + " or ") +
           "a directory on PROJ_DATA, or run projsync" + files;
}

std::vector<std::string> DatumShiftNotes(const CoordinateOperation& op, const std::string& whom) {
    std::vector<std::string> notes;
    // An operation that keeps the datum gets no grid note either, even if missingGrids is filled.
    if (!op.changesDatum()) return notes;
    notes.push_back("datum shift" + (whom.empty() ? "" : " of " + whom) + ": " + op.text());
    const std::string grid = op.gridNote();
    if (!grid.empty()) notes.push_back(grid);
    return notes;
}

std::string BallparkAdvice(const std::string& refusal) {
    return refusal + "; --allow-ballpark takes it anyway";
}

void RequireKnownAccuracy(const CoordinateOperation& op, bool allowBallpark) {
    if (op.isBallpark() && !allowBallpark) throw BallparkRefused(op.ballparkRefusal());
}

}  // namespace engine
