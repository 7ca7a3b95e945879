// The GDAL half's reading of systems the host does not know by itself: MapInfo clauses, and
// the geographic and projected records of any definition.
#include <ogr_spatialref.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "host/CoorSysDisplayName.h"
#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"
#include "host/ZlKnownSystems.h"
#include "host/ZlSystemCache.h"
#include "host/gdal/ZlGdal.h"
#include "host/gdal/ZlGdalHalf.h"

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

ClauseRecords clauseRecords(const std::string& clause) {
    ClauseRecords out;
    zl_gdal::ensureInit();
    zl_gdal::ErrorTrap trap;
    OGRSpatialReference srs;
    if (clause.empty() || srs.importFromMICoordSys(clause.c_str()) != OGRERR_NONE) return out;
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (!zl_gdal::isUsable(srs)) return out;
    zl_gdal::identifyEpsg(srs);
    if (!srs.GetAuthorityCode(nullptr)) nameDatumWithoutEpsg(srs);
    const std::string definition = zl_gdal::definitionOf(srs);
    if (!out.geo.SetWkt(definition)) return out;
    if (srs.IsProjected() && !out.prj.SetWkt(definition)) return out;
    out.read = true;
    return out;
}

}  // namespace

namespace zl_gdal {

bool readClause(const std::string& clause, GeoCoorSys& geo, PrjCoorSys& prj) {
    static T_SystemCache<ClauseRecords> clauses;
    ClauseRecords records = clauses.resolve(clause, [&clause] { return clauseRecords(clause); });
    if (!records.read) return false;
    geo = std::move(records.geo);
    prj = std::move(records.prj);
    return true;
}

const std::string& registryWkt(int code) {
    // Node-based: a text, once made, stays where it is.
    static std::mutex mutex;
    static std::unordered_map<int, std::string> texts;
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = texts.find(code);
    if (found != texts.end()) return found->second;
    ensureInit();
    ErrorTrap trap;
    OGRSpatialReference srs;
    std::string wkt;
    if (srs.importFromEPSG(code) == OGRERR_NONE) wkt = toWkt(srs);
    return texts.emplace(code, std::move(wkt)).first->second;
}

std::string displayName(const std::string& definition) {
    static T_SystemCache<std::string> names;
    return names.resolve(definition, [&definition] {
        ensureInit();
        std::string horizontal;
        std::string verticalName;
        int verticalCode = 0;
        if (!splitCompound(definition, horizontal, verticalCode, verticalName)) {
            return std::string();
        }
        GeoCoorSys geo;
        PrjCoorSys prj;
        geo.SetWkt(horizontal);
        prj.SetWkt(horizontal);
        std::string name = CoorSysDisplayName(geo, prj);
        if (!name.empty() && !verticalName.empty()) {
            name += " + " + verticalName;
            if (verticalCode != 0) name += " (EPSG:" + std::to_string(verticalCode) + ")";
        }
        return name;
    });
}

bool readGeographic(const std::string& definition, GeoCoorSys& out) {
    static T_SystemCache<GeoCoorSys> cache;
    // An empty record stands for a text that is not a readable system.
    GeoCoorSys read = cache.resolve(definition, [&definition] {
        GeoCoorSys record;
        ensureInit();
        OGRSpatialReference srs;
        if (!fromWkt(definition, srs)) return record;
        if (!srs.IsGeographic() && !srs.IsProjected()) return record;
        // The registry's projected system is based on the registry's geographic one: taken by
        // its code (a clone of the base would depend on what GDAL did with the system before).
        const char* baseAuthority = srs.GetAuthorityName("GEOGCS");
        const char* baseCode = srs.GetAuthorityCode("GEOGCS");
        if (zl_systems::codeOf(definition) != 0 && srs.IsProjected() && baseAuthority && baseCode &&
            EQUAL(baseAuthority, "EPSG")) {
            OGRSpatialReference base;
            const int code = std::atoi(baseCode);
            if (base.importFromEPSG(code) == OGRERR_NONE) {
                record.Set_(zl_systems::reference(code), nameOf(base), code);
                return record;
            }
        }
        std::unique_ptr<OGRSpatialReference> geographic(srs.CloneGeogCS());
        if (!geographic) return record;
        geographic->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        std::string text = definitionOf(*geographic);
        if (text.empty()) return record;
        record.Set_(std::move(text), nameOf(*geographic), epsgCodeOf(*geographic));
        return record;
    });
    if (read.IsEmpty()) return false;
    out = std::move(read);
    return true;
}

bool readProjected(const std::string& definition, PrjCoorSys& out) {
    static T_SystemCache<PrjCoorSys> cache;
    // An empty record stands for a text that is not a projected system.
    PrjCoorSys read = cache.resolve(definition, [&definition] {
        PrjCoorSys record;
        ensureInit();
        OGRSpatialReference srs;
        if (!fromWkt(definition, srs) || !srs.IsProjected()) return record;
        std::string text = definitionOf(srs);
        if (text.empty()) return record;
        record.Set_(std::move(text), nameOf(srs), epsgCodeOf(srs));
        return record;
    });
    if (read.IsEmpty()) return false;
    out = std::move(read);
    return true;
}

}  // namespace zl_gdal
