// The system a pair of records stands for (the projected one when it is set, otherwise the
// geographic one) and the name a person reads for it, the same wherever the system is shown
// (a transfer's description, an import's summary, a written file read back: the engine names
// systems given by their definitions alike, engine/services/Systems.h).
#pragma once

#include <string>

class GeoCoorSys;
class PrjCoorSys;

// The definition ("EPSG:n" or WKT2, GeoCoorSys::GetDefinition) of the system the records stand
// for: prj's when prj is set and not empty, otherwise geo's; "" when neither holds a system.
const std::string& CoorSysWkt(const GeoCoorSys* geo, const PrjCoorSys* prj);

// The projected system's name when prj is not empty, otherwise the geographic system's,
// followed by its EPSG code in brackets where it has one: "NAD27 / UTM zone 12N (EPSG:26712)",
// "WGS 84 (EPSG:4326)", "WGS 66 / UTM zone 13N". "" when both records are empty.
std::string CoorSysDisplayName(const GeoCoorSys& geo, const PrjCoorSys& prj);
