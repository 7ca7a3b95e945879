/*
 * Decides how a transfer's heights are scaled and shifted, then words that decision as metadata.
 * PlanHeights settles the unit before the datum, because the offset is added to cells already
 * scaled and so must be in the output's unit. DescribeHeights takes the finished plan and the same
 * stated heights, and changes no cells.
 */
#include "engine/grid/HeightPlan.h"

#include <cctype>
#include <cstdio>

#include "base/ZlIncorrectFileFormatException.h"

namespace engine {

namespace {

// Drops whitespace inside the text as well as around it, so "navd 88" becomes "NAVD88".
std::string upperTrimmed(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

[[noreturn]] void refuse(const std::string& why) {
    throw ZlIncorrectFileFormatException(why);
}

// How a unit reads in messages: its type, or the transfer's own text.
std::string unitText(const std::string& unitType) {
    return unitType.empty() ? "no unit" : "\"" + unitType + "\"";
}

}  // namespace

std::string HeightNumberText(double v, bool sign, int digits) {
    char text[40];
    std::snprintf(text, sizeof text, sign ? "%+.*g" : "%.*g", digits, v);
    return text;
}

VerticalDatum VerticalDatumOf(const std::string& vdat) {
    const std::string text = upperTrimmed(vdat);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (text.rfind("NGVD", 0) == 0) return VerticalDatum::kNgvd29;
    if (text.rfind("NAVD", 0) == 0) return VerticalDatum::kNavd88;
    return VerticalDatum::kUnknown;
}

HeightPlan PlanHeights(const StatedHeights& stated, const ImportOptions::Heights& request) {
    HeightPlan plan;
    plan.sourceUnitType = stated.unitType;
    plan.unitType = request.unit.empty() ? plan.sourceUnitType : request.unit;
    plan.sourceDatum = VerticalDatumOf(stated.verticalDatum);
    plan.datum = plan.sourceDatum;

    const double sourceMetres = MetresPerUnit(plan.sourceUnitType);
    const double metres = MetresPerUnit(plan.unitType);
    // An empty request keeps the source's unit, so a transfer in an unknown unit passes here
    // unless a different unit is asked for.
    if (plan.converted()) {
        if (sourceMetres == 0.0) {
            refuse("the transfer's heights are in " + unitText(plan.sourceUnitType) +
                   ", which cannot be converted to " + plan.unitType);
        }
        // From "ft" to "m" this is (1200/3937) / 1, about 0.3048; from "dm" to "m" it is 0.1.
        plan.scale = sourceMetres / metres;
    }
    // Heights already on NAVD 1988 need no shift, so asking for it leaves them as they are.
    if (request.toNavd88 && plan.sourceDatum != VerticalDatum::kNavd88) {
        if (plan.sourceDatum == VerticalDatum::kUnknown) {
            refuse("the transfer states no vertical datum it can be moved from (VDAT " +
                   (stated.verticalDatum.empty() ? std::string("missing")
                                                 : "\"" + stated.verticalDatum + "\"") +
                   "): its heights cannot be brought to NAVD 1988");
        }
        // This tests whether a shift is stated, not its value: a stated shift of 0 is accepted.
        if (!stated.verticalShift) {
            refuse(
                "the transfer is on NGVD 1929 and states no shift to NAVD 1988 (its XREF "
                "comment gives no \"Vertical Datum Shift\"): its heights cannot be brought to "
                "NAVD 1988");
        }
        // An unknown unit that was not converted gets this far, and its length of 0 would make the
        // division below infinite.
        if (metres == 0.0) {
            refuse("the transfer's heights are in " + unitText(plan.unitType) +
                   ", which the shift to NAVD 1988 (in metres) cannot be converted into");
        }
        plan.datum = VerticalDatum::kNavd88;
        plan.shiftMetres = *stated.verticalShift;
        // A shift of 1.09 m becomes an offset of about 3.576 for output in feet.
        plan.offset = plan.shiftMetres / metres;
    }
    // Looked up last, from the output's datum and unit: NGVD 1929 feet brought to NAVD 1988 metres
    // give 5703.
    plan.verticalSystem = VerticalSystemCode(plan.datum, plan.unitType);
    return plan;
}

void DescribeHeights(const HeightPlan& plan, const StatedHeights& stated,
                     GridMetadata& description) {
    description.unitType = plan.unitType;
    description.verticalSystem = plan.verticalSystem;
    if (plan.converted()) {
        const bool feet = plan.sourceUnitType == "ft" || plan.unitType == "ft";
        // Ten digits print 0.3048006096 for feet to metres; the default six would round it to
        // 0.304801.
        description.set("UNIT_CONVERSION",
                        "cells converted from " + plan.sourceUnitType + " to " + plan.unitType +
                            ", each multiplied by " +
                            HeightNumberText(plan.unitFactor(), false, 10) +
                            (feet ? std::string(" (") + kSurveyFootNote + ")" : ""));
    }
    if (plan.shifted()) {
        description.set("VERTICAL_DATUM", "NAVD");
        const double inUnit = plan.offset;
        // For output in feet the item starts "+1.09 m (+3.57611 ft)"; for metres the bracket is
        // left out.
        description.set("VERTICAL_DATUM_SHIFT",
                        HeightNumberText(plan.shiftMetres, true) + " m" +
                            (plan.unitType == "m" ? std::string()
                                                  : " (" + HeightNumberText(inUnit, true) + " " +
                                                        plan.unitType + ")") +
                            " added to every cell: NGVD 1929 to NAVD 1988, the shift the "
                            "transfer states");
    }
    // The error is scaled with the cells but takes no offset, since a constant shift does not
    // change their spread: 7 ft becomes 2.1336 m.
    if (stated.verticalRmse) {
        description.set("VERTICAL_RMSE",
                        HeightNumberText(*stated.verticalRmse * plan.unitFactor()));
    }
}

}  // namespace engine
