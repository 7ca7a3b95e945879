// What an import does to a transfer's heights and what its file then says about them: the
// unit the user asks for (the cells converted into it), the vertical datum (NGVD 1929 heights
// raised to NAVD 1988 by the shift the transfer states), the vertical system of the result,
// and the items that record all of it.
//
// PlanHeights refuses, with ZlIncorrectFileFormatException and a message saying why, a request
// the transfer cannot meet; it makes nothing. Everything else here is plain values.
#pragma once

#include <string>

#include "host/base/ZlGridMetadata.h"
#include "host/base/ZlHeights.h"
#include "sdts/CellStream.h"
#include "sdts/TransferMetadata.h"

// The heights as the user asks for them.
struct HeightRequest {
    std::string unitType;   // "m" or "ft"; "" keeps the transfer's unit
    bool toNavd88 = false;  // NGVD 1929 heights raised to NAVD 1988
};

struct HeightPlan {
    sdts::CellTransform transform;  // what each valid cell goes through
    std::string sourceUnitType;     // the transfer's unit ("m", "ft", "dm", other text, "")
    std::string unitType;           // the output's
    ZlVerticalDatum sourceDatum = ZlVerticalDatum::kUnknown;
    ZlVerticalDatum datum = ZlVerticalDatum::kUnknown;  // the output's
    double shiftMetres = 0.0;                           // added to reach NAVD 1988; 0 for none
    int verticalSystem = 0;  // EPSG code of the output's vertical system; 0 for none

    bool converted() const { return unitType != sourceUnitType; }
    bool shifted() const { return datum != sourceDatum; }
    // The factor from the transfer's unit to the output's (1 when not converted).
    double unitFactor() const { return transform.scale; }
};

// The datum a transfer's XREF VDAT text names: "NGVD..." NGVD 1929, "NAVD..." NAVD 1988
// (blanks and letter case aside), anything else unknown.
ZlVerticalDatum VerticalDatumOf(const std::string& vdat);

// The plan for a transfer whose metadata is meta. Refused: a unit conversion of a transfer
// whose unit cannot be converted (none stated, or one the host does not know), and NAVD 1988
// of a transfer on an unknown datum or on NGVD 1929 that states no shift (or whose unit the
// shift cannot be converted into).
HeightPlan PlanHeights(const sdts::TransferMetadata& meta, const HeightRequest& request);

// How the items name the foot wherever one is involved.
inline constexpr const char* kSurveyFootNote = "the US survey foot, 1200/3937 m";

// A height, shift or factor as the items give it: up to `digits` significant digits, with its
// sign when asked ("+1.09").
std::string HeightNumberText(double v, bool sign = false, int digits = 6);

// Records the plan in description: the unit type, the vertical system, VERTICAL_DATUM ("NAVD"
// once shifted), VERTICAL_DATUM_SHIFT and UNIT_CONVERSION saying what was done to the cells
// (left out when nothing was), and VERTICAL_RMSE, the quality report's RMSE in the output's
// unit.
void DescribeHeights(const HeightPlan& plan, const sdts::TransferMetadata& meta,
                     ZlGridMetadata& description);
