#include "host/MapInfoPrjConvertor.h"

#include <ogr_spatialref.h>

#include <string>

#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"
#include "host/ZlGdal.h"
#include "host/ZlSystemCache.h"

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
    if (clause.empty() || srs.importFromMICoordSys(clause.c_str()) != OGRERR_NONE) return out;
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (!zl_gdal::isUsable(srs)) return out;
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
