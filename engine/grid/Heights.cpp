/*
 * Fixed tables for height units and vertical datums, matched on exact, case-sensitive unit text.
 * Zero means "none" in both numeric lookups, so a caller must test a length before dividing by it.
 */
#include "engine/grid/Heights.h"

namespace engine {

double MetresPerUnit(const std::string& unitType) {
    if (unitType == "m") return 1.0;
    if (unitType == "ft") return 1200.0 / 3937.0;
    if (unitType == "dm") return 0.1;
    return 0.0;
}

int VerticalSystemCode(VerticalDatum datum, const std::string& unitType) {
    const bool metres = unitType == "m";
    const bool feet = unitType == "ft";
    // Decimetres have a length above but no code here, so they end at 0 whatever the datum.
    if (!metres && !feet) return 0;
    switch (datum) {
        case VerticalDatum::kNgvd29:
            return metres ? 7968 : 5702;
        case VerticalDatum::kNavd88:
            return metres ? 5703 : 6360;
        case VerticalDatum::kUnknown:
            break;
    }
    return 0;
}

const char* VerticalDatumName(VerticalDatum datum) {
    switch (datum) {
        case VerticalDatum::kNgvd29:
            return "NGVD 1929";
        case VerticalDatum::kNavd88:
            return "NAVD 1988";
        case VerticalDatum::kUnknown:
            break;
    }
    return "an unknown vertical datum";
}

}  // namespace engine
