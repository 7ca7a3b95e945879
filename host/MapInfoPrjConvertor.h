// Reads MapInfo "CoordSys" clauses into the host's coordinate-system records.
#pragma once

#include <string>

class GeoCoorSys;
class PrjCoorSys;

class MapInfoPrjConvertor {
public:
    // Fills geo with the clause's geographic system and prj with its projected system (emptied
    // for a clause without projection, "CoordSys Earth Projection 1, ..."), and returns true.
    // A clause equivalent to an EPSG system takes that system, with its name: the UTM clause
    // for datum 62 and zone 12 gives "NAD27 / UTM zone 12N" (EPSG:26712) and "NAD27". Datums
    // without an EPSG equivalent get readable names too: the UTM clause for datum 102 and
    // zone 13 gives "WGS 66 / UTM zone 13N" and "WGS 66" (datum 101: "WGS 60").
    // Returns false, leaving both untouched, for a clause GDAL cannot read or PROJ cannot use
    // (missing or invalid parameters). second is unused (the import passes the empty text).
    // Each clause is read once per process; later calls with it copy the records.
    static bool SetPrjFromMapInfo(GeoCoorSys& geo, PrjCoorSys& prj, const std::string& clause,
                                  const std::string& second);
};
