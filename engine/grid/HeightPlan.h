// What an import does to a transfer's heights and what its file then says about them: the
// unit the user asks for (the cells converted into it), the vertical datum (NGVD 1929 heights
// raised to NAVD 1988 by the shift the transfer states), the vertical system of the result,
// and the items that record all of it.
//
// PlanHeights refuses, with ZlIncorrectFileFormatException and a message saying why, a request
// the transfer cannot meet; it makes nothing. Everything else here is plain values.
#pragma once

#include <string>

#include <optional>

#include "engine/ImportOptions.h"
#include "engine/grid/GridMetadata.h"
#include "engine/grid/Heights.h"

namespace engine {

// What a transfer states about its heights, as the plan reads it.
struct StatedHeights {
    std::string unitType;       // its unit as a unit type ("m", "ft", "dm", other text, "")
    std::string verticalDatum;  // its XREF VDAT text
    std::optional<double> verticalShift;  // the shift to NAVD 1988 its XREF comment states, in m
    std::optional<double> verticalRmse;   // its quality report's vertical RMSE, in its unit
};

struct HeightPlan {
    // What each valid cell goes through: multiplied by scale, then offset added.
    double scale = 1.0;
    double offset = 0.0;
    std::string sourceUnitType;  // the transfer's unit ("m", "ft", "dm", other text, "")
    std::string unitType;        // the output's
    VerticalDatum sourceDatum = VerticalDatum::kUnknown;
    VerticalDatum datum = VerticalDatum::kUnknown;  // the output's
    double shiftMetres = 0.0;                       // added to reach NAVD 1988; 0 for none
    int verticalSystem = 0;  // EPSG code of the output's vertical system; 0 for none

    bool converted() const { return unitType != sourceUnitType; }
    bool shifted() const { return datum != sourceDatum; }
    // The factor from the transfer's unit to the output's (1 when not converted).
    double unitFactor() const { return scale; }
};

// The datum a transfer's XREF VDAT text names: "NGVD..." NGVD 1929, "NAVD..." NAVD 1988
// (blanks and letter case aside), anything else unknown.
VerticalDatum VerticalDatumOf(const std::string& vdat);

// The plan for a transfer that states these heights. Refused: a unit conversion of a transfer
// whose unit cannot be converted (none stated, or one the engine does not know), and NAVD 1988
// of a transfer on an unknown datum or on NGVD 1929 that states no shift (or whose unit the
// shift cannot be converted into).
HeightPlan PlanHeights(const StatedHeights& stated, const ImportOptions::Heights& request);

// How the items name the foot wherever one is involved.
inline constexpr const char* kSurveyFootNote = "the US survey foot, 1200/3937 m";

// A height, shift or factor as the items give it: up to `digits` significant digits, with its
// sign when asked ("+1.09").
std::string HeightNumberText(double v, bool sign = false, int digits = 6);

// Records the plan in description: the unit type, the vertical system, VERTICAL_DATUM ("NAVD"
// once shifted), VERTICAL_DATUM_SHIFT and UNIT_CONVERSION saying what was done to the cells
// (left out when nothing was), and VERTICAL_RMSE, the quality report's RMSE in the output's
// unit.
void DescribeHeights(const HeightPlan& plan, const StatedHeights& stated,
                     GridMetadata& description);

}  // namespace engine
