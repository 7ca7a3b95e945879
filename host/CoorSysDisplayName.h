// The name a person reads for a coordinate system, the same wherever the system is shown (a
// transfer's description, an import's summary, a written file read back).
#pragma once

#include <string>

class GeoCoorSys;
class PrjCoorSys;

// The projected system's name when prj is not empty, otherwise the geographic system's,
// followed by its EPSG code in brackets where it has one: "NAD27 / UTM zone 12N (EPSG:26712)",
// "WGS 84 (EPSG:4326)", "WGS 66 / UTM zone 13N". "" when both records are empty.
std::string CoorSysDisplayName(const GeoCoorSys& geo, const PrjCoorSys& prj);
