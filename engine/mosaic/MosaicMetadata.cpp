/*
 * Builds the metadata a mosaic is written with, in two passes over the members. The first keeps
 * the items and fields on which every member has the same value; the second goes through the
 * members in order, collecting the lowest level, the largest error, counts of conversions and
 * shifts and one line of text each, then sets the summary items on top of the merged ones. The
 * facts hold plain pointers that are followed without a check, so both pointers of each member
 * must be set and outlive the call.
 */
#include "engine/mosaic/MosaicMetadata.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace engine {

namespace {

// What SOURCES says of one member after its title.
std::string sourceFacts(const MosaicMemberFacts& member) {
    const GridMetadata& metadata = *member.metadata;
    const HeightPlan& heights = *member.heights;
    std::vector<std::string> facts;
    const std::string level = metadata.get("DEM_LEVEL");
    if (!level.empty()) facts.push_back("DEM level " + level);
    const std::string rmse = metadata.get("VERTICAL_RMSE");
    if (!rmse.empty()) facts.push_back("vertical RMSE " + rmse + " " + heights.unitType);
    const std::string edges = metadata.get("EDGE_MATCH");
    if (!edges.empty()) facts.push_back("edge match " + edges);
    // This fact is added for every member, so the text after a title is never empty, whatever the
    // metadata lacks.
    facts.push_back(std::string("heights on ") + VerticalDatumName(heights.sourceDatum) + " in " +
                    (heights.sourceUnitType.empty() ? "no stated unit" : heights.sourceUnitType));
    if (heights.converted()) {
        facts.push_back("converted to " + heights.unitType);
    }
    if (heights.shifted()) {
        facts.push_back("raised " + HeightNumberText(heights.shiftMetres) + " m to " +
                        VerticalDatumName(heights.datum));
    }
    std::string text;
    for (const std::string& f : facts)
        text += (text.empty() ? "" : ", ") + f;
    return text;
}

// TITLE, MOSAIC_MEMBERS, and what every member agrees on.
GridMetadata agreedMetadata(const std::vector<MosaicMemberFacts>& members) {
    GridMetadata merged;
    const size_t n = members.size();
    merged.set("TITLE", "Mosaic of " + std::to_string(n) + (n == 1 ? " quad" : " quads"));
    std::string list;
    for (const MosaicMemberFacts& m : members)
        list += (list.empty() ? "" : "; ") + m.title;
    merged.set("MOSAIC_MEMBERS", list);
    if (members.empty()) return merged;
    const GridMetadata& first = *members.front().metadata;
    // Compares every member with the first, which is enough since equality carries over; a lone
    // member agrees with itself, so a mosaic of one keeps all its items but TITLE.
    const auto agreed = [&members, &first](const auto& valueOf) {
        for (const MosaicMemberFacts& m : members) {
            if (valueOf(*m.metadata) != valueOf(first)) return false;
        }
        return true;
    };
    // Walking the first member's items is enough: an item it lacks cannot be one that all members
    // state.
    for (const auto& [name, value] : first.items) {
        // A lone member, or members with equal titles, would agree here and put their title over
        // "Mosaic of N quads".
        if (name == "TITLE") continue;
        // Copied because a lambda in C++17 cannot capture a structured binding.
        const std::string itemName = name;
        if (agreed([&itemName](const GridMetadata& m) { return m.get(itemName); })) {
            merged.set(name, value);
        }
    }
    if (agreed([](const GridMetadata& m) { return m.bandDescription; })) {
        merged.bandDescription = first.bandDescription;
    }
    if (agreed([](const GridMetadata& m) { return m.unitType; })) {
        merged.unitType = first.unitType;
    }
    if (agreed([](const GridMetadata& m) { return m.verticalSystem; })) {
        merged.verticalSystem = first.verticalSystem;
    }
    return merged;
}

}  // namespace

GridMetadata MosaicMetadata(const std::vector<MosaicMemberFacts>& members) {
    GridMetadata merged = agreedMetadata(members);
    int lowestLevel = 0;
    // Below any real error, so that a stated RMSE of 0 still counts and a negative result at the
    // end means that no member stated one.
    double worstRmse = -1.0;
    size_t converted = 0;
    std::vector<std::string> fromUnits;  // of the members converted, each once
    bool feet = false;
    size_t shifted = 0;
    double leastShift = 0.0;
    double mostShift = 0.0;
    std::string sources;
    for (size_t i = 0; i < members.size(); ++i) {
        const GridMetadata& metadata = *members[i].metadata;
        const HeightPlan& heights = *members[i].heights;
        const int level = std::atoi(metadata.get("DEM_LEVEL").c_str());
        // atoi gives 0 for an empty or non-numeric text, so 0 stands for "not stated" and never
        // wins: levels 3, none and 2 give 2.
        if (level > 0 && (lowestLevel == 0 || level < lowestLevel)) lowestLevel = level;
        const std::string rmse = metadata.get("VERTICAL_RMSE");
        if (!rmse.empty()) worstRmse = std::max(worstRmse, std::atof(rmse.c_str()));
        if (heights.converted()) {
            ++converted;
            const std::string& from = heights.sourceUnitType;
            if (std::find(fromUnits.begin(), fromUnits.end(), from) == fromUnits.end()) {
                fromUnits.push_back(from);
            }
            // One foot on either side of any conversion is enough for the survey foot note to be
            // added below.
            feet = feet || from == "ft" || heights.unitType == "ft";
        }
        if (heights.shifted()) {
            const double shift = heights.shiftMetres;
            // The first shifted member sets both ends of the range, as comparing with the initial
            // 0 would be wrong: shifts of 0.8 and 1.1 would give a least of 0. The count must
            // therefore go up only after both lines.
            leastShift = shifted == 0 ? shift : std::min(leastShift, shift);
            mostShift = shifted == 0 ? shift : std::max(mostShift, shift);
            ++shifted;
        }
        sources +=
            (sources.empty() ? "" : "\n") + members[i].title + ": " + sourceFacts(members[i]);
    }
    // Set after the merge, which may already have copied a DEM_LEVEL or VERTICAL_RMSE that all
    // members share; an empty text is passed when no member states a usable one.
    merged.set("DEM_LEVEL", lowestLevel > 0 ? std::to_string(lowestLevel) : std::string());
    merged.set("VERTICAL_RMSE", worstRmse >= 0.0 ? HeightNumberText(worstRmse) : std::string());
    const std::string of = " of " + std::to_string(members.size()) + " members";
    if (converted > 0) {
        std::string units;
        for (const std::string& unit : fromUnits)
            units += (units.empty() ? "" : ", ") + unit;
        // The target is the merged unit type, which is filled only if all members agree on it. Two
        // of five members converted from feet start the text "2 of 5 members converted from ft
        // to".
        merged.set("UNIT_CONVERSION", std::to_string(converted) + of + " converted from " + units +
                                          " to " + merged.unitType +
                                          (feet ? std::string(" (") + kSurveyFootNote + ")" : "") +
                                          "; see SOURCES");
    }
    if (shifted > 0) {
        // A single figure is given when all shifted members moved by the same amount, else the
        // range, least first. Unshifted members are in the total but not in the range.
        merged.set("VERTICAL_DATUM_SHIFT",
                   std::to_string(shifted) + of +
                       " raised from NGVD 1929 to NAVD 1988 by the shift each states (" +
                       (leastShift == mostShift ? HeightNumberText(leastShift, true)
                                                : HeightNumberText(leastShift, true) + " to " +
                                                      HeightNumberText(mostShift, true)) +
                       " m); see SOURCES");
    }
    merged.set("SOURCES", sources);
    return merged;
}

}  // namespace engine
