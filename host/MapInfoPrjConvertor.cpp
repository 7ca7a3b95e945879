#include "host/MapInfoPrjConvertor.h"

#include <cstdio>
#include <string>

#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"
#include "host/ZlKnownSystems.h"
#include "host/gdal/ZlGdalServices.h"

namespace {

// The EPSG code of a clause of the exact form the transfer reader writes for a northern UTM
// zone ("CoordSys Earth Projection 8,62,"m",-111, 0, 0.9996, 500000, 0") on a datum the EPSG
// registry has UTM systems for (NAD27 62, NAD83 74, WGS 72 103, WGS 84 104); 0 for any other
// text. Such a clause is the registry's system of that code, which the host knows by itself
// (ZlKnownSystems); GDAL reads it as the same system (a test holds the two readings against
// each other).
int utmEpsgCode(const std::string& clause) {
    static const std::string head = "CoordSys Earth Projection 8,";
    static const std::string tail = ", 0, 0.9996, 500000, 0";
    if (clause.size() <= head.size() + tail.size() || clause.compare(0, head.size(), head) != 0 ||
        clause.compare(clause.size() - tail.size(), tail.size(), tail) != 0) {
        return 0;
    }
    int datum = 0;
    int meridian = 0;
    char rest = 0;
    const std::string middle =
        clause.substr(head.size(), clause.size() - head.size() - tail.size());
    if (std::sscanf(middle.c_str(), "%d,\"m\",%d%c", &datum, &meridian, &rest) != 2) return 0;
    if ((meridian + 183) % 6 != 0) return 0;
    const int zone = (meridian + 183) / 6;
    if (zone < 1 || zone > 60) return 0;
    return zl_systems::utmCode(datum, zone, true);
}

}  // namespace

bool MapInfoPrjConvertor::SetPrjFromMapInfo(GeoCoorSys& geo, PrjCoorSys& prj,
                                            const std::string& clause,
                                            const std::string& /*second*/) {
    zl_systems::Known known;
    if (zl_systems::find(utmEpsgCode(clause), known)) {
        geo.Set_(zl_systems::reference(known.geographicCode), known.geographicName,
                 known.geographicCode);
        prj.Set_(zl_systems::reference(known.code), known.name, known.code);
        return true;
    }
    if (clause.empty()) return false;
    GeoCoorSys readGeo;
    PrjCoorSys readPrj;
    if (!ZlGdalServices::get().readClause(clause, readGeo, readPrj)) return false;
    geo = std::move(readGeo);
    prj = std::move(readPrj);
    return true;
}
