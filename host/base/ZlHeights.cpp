/*
 * Maps unit texts and datums to metre factors, EPSG codes and names by exact, case-sensitive
 * comparison.
 */
#include "host/base/ZlHeights.h"

double ZlMetresPerUnit(const std::string& unitType) {
    if (unitType == "m") return 1.0;
    if (unitType == "ft") return 1200.0 / 3937.0;
    if (unitType == "dm") return 0.1;
    // 0 marks an unknown unit, so callers must test for it before dividing by the result.
    return 0.0;
}

int ZlVerticalSystemCode(ZlVerticalDatum datum, const std::string& unitType) {
    const bool metres = unitType == "m";
    const bool feet = unitType == "ft";
    // Decimetres stop here for either datum, so below this line not metres means feet: NAVD88 with
    // "ft" gives 6360.
    if (!metres && !feet) return 0;
    switch (datum) {
        case ZlVerticalDatum::kNgvd29:
            return metres ? 7968 : 5702;
        case ZlVerticalDatum::kNavd88:
            return metres ? 5703 : 6360;
        case ZlVerticalDatum::kUnknown:
            break;
    }
    return 0;
}

const char* ZlVerticalDatumName(ZlVerticalDatum datum) {
    switch (datum) {
        case ZlVerticalDatum::kNgvd29:
            return "NGVD 1929";
        case ZlVerticalDatum::kNavd88:
            return "NAVD 1988";
        case ZlVerticalDatum::kUnknown:
            break;
    }
    return "an unknown vertical datum";
}
