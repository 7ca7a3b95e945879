#include "host/MapInfoPrjConvertor.h"

#include <ogr_spatialref.h>

#include <cstdio>
#include <string>

#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"
#include "host/gdal/ZlGdal.h"
#include "host/gdal/ZlSystemCache.h"

namespace {

// Datums of MapInfo clauses that no EPSG system shares, by the name GDAL gives them when it
// reads the clause (datum numbers 101 and 102), with the name their systems go by.
struct DatumName {
    const char* gdalDatum;
    const char* systemName;
};
constexpr DatumName kDatumNames[] = {
    {"WGS_60", "WGS 60"},
    {"World_Geodetic_System_1966", "WGS 66"},
};

// GDAL leaves the systems of such a clause unnamed, and a GeoTIFF's citation is the system's
// name: give them the names the EPSG registry would use, "WGS 66" and "WGS 66 / UTM zone 13N".
void nameDatumWithoutEpsg(OGRSpatialReference& srs) {
    const char* datum = srs.GetAttrValue("DATUM");
    if (!datum) return;
    for (const DatumName& known : kDatumNames) {
        if (!EQUAL(datum, known.gdalDatum)) continue;
        // Same datum, ellipsoid, prime meridian and units: only the name changes.
        srs.SetGeogCS(known.systemName, datum, srs.GetAttrValue("SPHEROID"), srs.GetSemiMajor(),
                      srs.GetInvFlattening());
        if (srs.IsProjected()) {
            int north = 0;
            const int zone = srs.GetUTMZone(&north);
            std::string name = std::string(known.systemName) + " / ";
            if (zone > 0) {
                name += "UTM zone " + std::to_string(zone) + (north ? "N" : "S");
            } else {
                const char* method = srs.GetAttrValue("PROJECTION");
                std::string readable = method ? method : "unnamed projection";
                for (char& c : readable)
                    if (c == '_') c = ' ';
                name += readable;
            }
            srs.SetProjCS(name.c_str());
        }
        srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        return;
    }
}

// The EPSG code of a clause of the exact form the transfer reader writes for a northern UTM
// zone ("CoordSys Earth Projection 8,62,"m",-111, 0, 0.9996, 500000, 0") on a datum the EPSG
// registry has UTM systems for (NAD27 62, NAD83 74, WGS 72 103, WGS 84 104); 0 for any other
// text. Reading such a clause through its code takes one look into PROJ's database instead of
// the many that reading the clause takes; the system is the same one (a test holds the two
// readings against each other).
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
    switch (datum) {
        case 62:
            return zone <= 22 ? 26700 + zone : 0;
        case 74:
            return zone <= 23 ? 26900 + zone : 0;
        case 103:
            return 32200 + zone;
        case 104:
            return 32600 + zone;
        default:
            return 0;
    }
}

struct ClauseRecords {
    bool read = false;
    GeoCoorSys geo;
    PrjCoorSys prj;
};

ClauseRecords readClause(const std::string& clause) {
    ClauseRecords out;
    zl_gdal::ensureInit();
    zl_gdal::ErrorTrap trap;
    OGRSpatialReference srs;
    const int code = utmEpsgCode(clause);
    if (code != 0 && srs.importFromEPSG(code) == OGRERR_NONE) {
        // A UTM system of the EPSG registry: usable as PROJ defines it.
        srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    } else if (clause.empty() || srs.importFromMICoordSys(clause.c_str()) != OGRERR_NONE) {
        return out;
    } else {
        srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        if (!zl_gdal::isUsable(srs)) return out;
    }
    zl_gdal::identifyEpsg(srs);
    if (!srs.GetAuthorityCode(nullptr)) nameDatumWithoutEpsg(srs);
    const std::string wkt = zl_gdal::toWkt(srs);
    if (!out.geo.SetWkt(wkt)) return out;
    if (srs.IsProjected() && !out.prj.SetWkt(wkt)) return out;
    out.read = true;
    return out;
}

}  // namespace

bool MapInfoPrjConvertor::SetPrjFromMapInfo(GeoCoorSys& geo, PrjCoorSys& prj,
                                            const std::string& clause,
                                            const std::string& /*second*/) {
    static T_SystemCache<ClauseRecords> clauses;
    ClauseRecords records = clauses.resolve(clause, [&clause] { return readClause(clause); });
    if (!records.read) return false;
    geo = std::move(records.geo);
    prj = std::move(records.prj);
    return true;
}
