// QualityReport: a transfer's data-quality report, the comments of its five quality modules
// (DQHL lineage, DQPA positional accuracy, DQAA attribute accuracy, DQLC logical consistency,
// DQCG completeness), and the facts users look for in them: the DEM level, the vertical RMSE
// and the edge-match status of each side.
//
// Reading never fails for anything in the transfer: a module that is missing or unreadable
// leaves its text empty, and a fact no text states stays unset. Each module is opened once.
#pragma once

#include <optional>
#include <string>

namespace sdts {

struct QualityReport {
    // Each module's COMT texts, its records in file order joined by "\n", exactly as written;
    // "" when the module is missing or holds none.
    std::string lineage;             // DQHL "Lineage"
    std::string positionalAccuracy;  // DQPA "Positional Accuracy"
    std::string attributeAccuracy;   // DQAA "Attribute Accuracy"
    std::string logicalConsistency;  // DQLC "Logical Consistency"
    std::string completeness;        // DQCG "Completeness"

    // "1" of "DEM LEVEL-1" or "DEM LEVEL 1 means: ..." (the lineage first, then the positional
    // accuracy); "" when neither says.
    std::string demLevel;
    // z of "(x,y,z) is (0, 0, 1)" in the positional accuracy, in the transfer's elevation
    // unit; the statement about the DEM data ("RMSE of the DEM data relative to ...") when
    // there are several.
    std::optional<double> verticalRmse;
    // "EDGE MATCH STATUS: West(1), North(3), East(3), South(3)." of the logical consistency
    // as "West 1, North 3, East 3, South 3"; "" when it says nothing of the kind.
    std::string edgeMatch;
};

// The report of the transfer at `pathAndBase` (path-and-base, as the header reader forms it).
QualityReport ReadQualityReport(const std::wstring& pathAndBase);

// The facts of the texts already in `report` (demLevel, verticalRmse, edgeMatch), worked out
// anew from them.
void ParseQualityFacts(QualityReport& report);

}  // namespace sdts
