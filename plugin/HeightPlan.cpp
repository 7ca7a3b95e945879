/*
 * Works out how a transfer's heights become the requested ones and words the outcome for the
 * grid's metadata. PlanHeights settles the unit first and the datum second, gathering a scale and
 * an offset in one plan; DescribeHeights then reports from that same plan. A refused request
 * throws and yields no plan.
 */
#include "plugin/HeightPlan.h"

#include <cctype>
#include <cstdio>

#include "host/base/ZlIncorrectFileFormatException.h"

namespace {

// Drops white space everywhere, not just at the ends, so "ngvd 29" and "NGVD29" both give
// "NGVD29".
std::string upperTrimmed(const std::string& text) {
    std::string out;
    for (char c : text) {
        // The cast matters: isspace and toupper are undefined for negative values, which a plain
        // char above 0x7F can have.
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

// The digits are significant digits, not decimals, and trailing zeros are dropped: 2.5 with a sign
// and 6 digits gives "+2.5".
std::string HeightNumberText(double v, bool sign, int digits) {
    char text[40];
    std::snprintf(text, sizeof text, sign ? "%+.*g" : "%.*g", digits, v);
    return text;
}

ZlVerticalDatum VerticalDatumOf(const std::string& vdat) {
    const std::string text = upperTrimmed(vdat);
    // rfind from position 0 is a prefix test, so whatever follows the four letters is ignored.
    if (text.rfind("NGVD", 0) == 0) return ZlVerticalDatum::kNgvd29;
    if (text.rfind("NAVD", 0) == 0) return ZlVerticalDatum::kNavd88;
    return ZlVerticalDatum::kUnknown;
}

HeightPlan PlanHeights(const sdts::TransferMetadata& meta, const HeightRequest& request) {
    HeightPlan plan;
    plan.sourceUnitType = meta.unitType();
    plan.unitType = request.unitType.empty() ? plan.sourceUnitType : request.unitType;
    plan.sourceDatum = VerticalDatumOf(meta.verticalDatum);
    plan.datum = plan.sourceDatum;

    // A result of 0 is taken below as a unit without a known length. That alone refuses nothing:
    // it matters only once a conversion or a shift is needed.
    const double sourceMetres = ZlMetresPerUnit(plan.sourceUnitType);
    const double metres = ZlMetresPerUnit(plan.unitType);
    if (plan.converted()) {
        if (sourceMetres == 0.0) {
            refuse("the transfer's heights are in " + unitText(plan.sourceUnitType) +
                   ", which cannot be converted to " + plan.unitType);
        }
        // With 0.5 m per source unit and 2 m per target unit the scale is 0.25, so a height of 10
        // becomes 2.5.
        plan.transform.scale = sourceMetres / metres;
    }
    // A transfer already on NAVD 1988 skips this block, so it needs no stated shift.
    if (request.toNavd88 && plan.sourceDatum != ZlVerticalDatum::kNavd88) {
        if (plan.sourceDatum == ZlVerticalDatum::kUnknown) {
            refuse("the transfer states no vertical datum it can be moved from (VDAT " +
                   (meta.verticalDatum.empty() ? std::string("missing")
                                               : "\"" + meta.verticalDatum + "\"") +
                   "): its heights cannot be brought to NAVD 1988");
        }
        if (!meta.verticalShift) {
            refuse(
                "the transfer is on NGVD 1929 and states no shift to NAVD 1988 (its XREF "
                "comment gives no \"Vertical Datum Shift\"): its heights cannot be brought to "
                "NAVD 1988");
        }
        // Still needed when no conversion was asked for: the division for the offset would
        // otherwise be by zero.
        if (metres == 0.0) {
            refuse("the transfer's heights are in " + unitText(plan.unitType) +
                   ", which the shift to NAVD 1988 (in metres) cannot be converted into");
        }
        plan.datum = ZlVerticalDatum::kNavd88;
        plan.shiftMetres = *meta.verticalShift;
        // The offset is in the target unit, to suit heights already scaled: a shift of 0.9 m with
        // 0.3 m per unit gives 3.
        plan.transform.offset = plan.shiftMetres / metres;
    }
    // Comes last because the code depends on both the final unit and the datum, which the shift
    // may have changed.
    plan.verticalSystem = ZlVerticalSystemCode(plan.datum, plan.unitType);
    return plan;
}

void DescribeHeights(const HeightPlan& plan, const sdts::TransferMetadata& meta,
                     ZlGridMetadata& description) {
    description.unitType = plan.unitType;
    description.verticalSystem = plan.verticalSystem;
    if (plan.converted()) {
        const bool feet = plan.sourceUnitType == "ft" || plan.unitType == "ft";
        description.set("UNIT_CONVERSION",
                        "cells converted from " + plan.sourceUnitType + " to " + plan.unitType +
                            ", each multiplied by " +
                            HeightNumberText(plan.unitFactor(), false, 10) +
                            (feet ? std::string(" (") + kSurveyFootNote + ")" : ""));
    }
    if (plan.shifted()) {
        description.set("VERTICAL_DATUM", "NAVD");
        const double inUnit = plan.transform.offset;
        description.set("VERTICAL_DATUM_SHIFT",
                        HeightNumberText(plan.shiftMetres, true) + " m" +
                            (plan.unitType == "m" ? std::string()
                                                  : " (" + HeightNumberText(inUnit, true) + " " +
                                                        plan.unitType + ")") +
                            " added to every cell: NGVD 1929 to NAVD 1988, the shift the "
                            "transfer states");
    }
    // An error measure takes the unit factor but not the offset, since moving all heights by a
    // constant leaves their spread unchanged. Without a stated value no entry is written.
    if (meta.quality.verticalRmse) {
        description.set("VERTICAL_RMSE",
                        HeightNumberText(*meta.quality.verticalRmse * plan.unitFactor()));
    }
}
