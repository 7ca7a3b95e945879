// The coordinate operation that carries a grid from its system into another, as PROJ chooses it
// over the grid's area (CoordinateOperationFor, engine/Systems.h), what a user is told about it,
// and the one rule on ballparks. The warp is handed exactly this operation, so the cells move
// as the file and the notes say. An operation PROJ cannot find, or a system it cannot read,
// leaves the pipeline empty. Plain values; nothing fails but RequireKnownAccuracy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/ZlReprojectionImpossibleException.h"

namespace engine {

struct CoordinateOperation {
    // The metadata item of a grid that names the datum shift it was carried by (text()).
    static constexpr const char* kMetadataItem = "COORDINATE_OPERATION";

    // The whole operation from the source to the target, in their own axis order, as a PROJ
    // string: what GDAL's warper takes as its COORDINATE_OPERATION. "" when PROJ knows none.
    std::string pipeline;
    // The steps that change the horizontal datum, joined by " + " ("NAD27 to WGS 84 (6) +
    // Inverse of NAD83 to WGS 84 (1)"); "" when the datum stays (projections, their inverses,
    // axis order changes only).
    std::string datumShift;
    double accuracy = -1.0;  // of the whole operation, in metres; below 0 when PROJ knows none

    // A more accurate datum shift PROJ knows for the grid's area that needs grids not installed
    // here: its steps, its accuracy and the grid files it lacks (e.g. "us_noaa_conus.tif"). ""
    // and empty when there is none.
    std::string betterShift;
    double betterAccuracy = -1.0;
    std::vector<std::string> missingGrids;
    // The directory where PROJ looks for grids a user adds; "" when it names none or there is
    // no better shift.
    std::string gridDirectory;

    // The grid's footprint in the target system (west, south, east, north) and the size of its
    // cells there (x, y, at the grid's centre), in the target's unit; all 0 without a pipeline.
    double footprint[4] = {0.0, 0.0, 0.0, 0.0};
    double cellX = 0.0;
    double cellY = 0.0;
    // The units of the two systems' axes as PROJ names them: "degree", "metre", "US survey
    // foot"; "" without a pipeline.
    std::string sourceUnit;
    std::string targetUnit;

    bool changesDatum() const { return !datumShift.empty(); }
    // A datum shift of unknown accuracy: PROJ's ballpark, which takes latitude and longitude of
    // one datum as those of the other (tens to hundreds of metres off).
    bool isBallpark() const { return changesDatum() && accuracy < 0.0; }

    // The datum shift and its accuracy, as the COORDINATE_OPERATION item records it: "NAD27 to
    // WGS 84 (6), 7 m", "Ballpark geographic offset from NAD27 to unknown, accuracy unknown";
    // "" when the datum stays.
    std::string text() const;
    // Why a ballpark is refused, naming it; "" when the operation is none.
    std::string ballparkRefusal() const;
    // The note on the better datum shift: which grids it needs and how to add them (a
    // directory PROJ searches, or projsync); "" when there is no better one.
    std::string gridNote() const;
};

// The note lines on a datum shift, "datum shift[ of whom]: TEXT" and the grid note; none when
// op keeps the datum.
std::vector<std::string> DatumShiftNotes(const CoordinateOperation& op,
                                         const std::string& whom = std::string());

// A refusal of a ballpark (ballparkRefusal(), or a text ending with it) and how a user takes the
// ballpark anyway.
std::string BallparkAdvice(const std::string& refusal);

// THE rule on ballparks: an operation that shifts the datum with unknown accuracy is refused
// unless allowBallpark; throws BallparkRefused, whose message is op.ballparkRefusal().
void RequireKnownAccuracy(const CoordinateOperation& op, bool allowBallpark);

// A ballpark datum shift that was not allowed: a reprojection that is impossible as asked.
class BallparkRefused : public ZlReprojectionImpossibleException {
public:
    using ZlReprojectionImpossibleException::ZlReprojectionImpossibleException;
};

}  // namespace engine
