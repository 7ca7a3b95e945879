// The GDAL half's reading of systems the engine does not know by itself: MapInfo clauses, the
// geographic and projected records of any definition, their names, the registry's WKT, and the
// comparison of two systems.
#include <ogr_spatialref.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/crs/KnownSystems.h"
#include "engine/crs/SystemCache.h"
#include "engine/gdal/Gdal.h"
#include "engine/gdal/GdalHalfImp.h"
#include "engine/services/Systems.h"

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
    engine::SystemRecord geo;
    engine::SystemRecord prj;
};

ClauseRecords clauseRecords(const std::string& clause) {
    ClauseRecords out;
    engine::ensureInit();
    engine::GdalErrorTrap trap;
    OGRSpatialReference srs;
    if (clause.empty() || srs.importFromMICoordSys(clause.c_str()) != OGRERR_NONE) return out;
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (!engine::isUsable(srs)) return out;
    engine::identifyEpsg(srs);
    if (!srs.GetAuthorityCode(nullptr)) nameDatumWithoutEpsg(srs);
    const std::string definition = engine::definitionOf(srs);
    if (!engine::ReadGeographic(definition, out.geo)) return out;
    if (srs.IsProjected() && !engine::ReadProjected(definition, out.prj)) return out;
    out.read = true;
    return out;
}

}  // namespace

namespace engine {

bool GdalHalfImp::readClause(const std::string& clause, SystemRecord& geo,
                             SystemRecord& prj) const {
    static SystemCacheOf<ClauseRecords> clauses;
    ClauseRecords records = clauses.resolve(clause, [&clause] { return clauseRecords(clause); });
    if (!records.read) return false;
    geo = std::move(records.geo);
    prj = std::move(records.prj);
    return true;
}

const std::string& GdalHalfImp::registryWkt(int code) const {
    // Node-based: a text, once made, stays where it is.
    static std::mutex mutex;
    static std::unordered_map<int, std::string> texts;
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = texts.find(code);
    if (found != texts.end()) return found->second;
    ensureInit();
    GdalErrorTrap trap;
    OGRSpatialReference srs;
    std::string wkt;
    if (srs.importFromEPSG(code) == OGRERR_NONE) wkt = toWkt(srs);
    return texts.emplace(code, std::move(wkt)).first->second;
}

std::string GdalHalfImp::displayName(const std::string& definition) const {
    static SystemCacheOf<std::string> names;
    return names.resolve(definition, [&definition] {
        ensureInit();
        std::string horizontal;
        std::string verticalName;
        int verticalCode = 0;
        if (!splitCompound(definition, horizontal, verticalCode, verticalName)) {
            return std::string();
        }
        SystemRecord geo;
        SystemRecord prj;
        ReadGeographic(horizontal, geo);
        ReadProjected(horizontal, prj);
        std::string name = RecordDisplayName(prj.empty() ? geo : prj);
        if (!name.empty() && !verticalName.empty()) {
            name += " + " + verticalName;
            if (verticalCode != 0) name += " (EPSG:" + std::to_string(verticalCode) + ")";
        }
        return name;
    });
}

bool GdalHalfImp::readGeographic(const std::string& definition, SystemRecord& out) const {
    static SystemCacheOf<SystemRecord> cache;
    // An empty record stands for a text that is not a readable system.
    SystemRecord read = cache.resolve(definition, [&definition] {
        SystemRecord record;
        ensureInit();
        OGRSpatialReference srs;
        if (!fromWkt(definition, srs)) return record;
        if (!srs.IsGeographic() && !srs.IsProjected()) return record;
        // The registry's projected system is based on the registry's geographic one: taken by
        // its code (a clone of the base would depend on what GDAL did with the system before).
        const char* baseAuthority = srs.GetAuthorityName("GEOGCS");
        const char* baseCode = srs.GetAuthorityCode("GEOGCS");
        if (RegistryCode(definition) != 0 && srs.IsProjected() && baseAuthority && baseCode &&
            EQUAL(baseAuthority, "EPSG")) {
            OGRSpatialReference base;
            const int code = std::atoi(baseCode);
            if (base.importFromEPSG(code) == OGRERR_NONE) {
                record = SystemRecord{RegistryReference(code), nameOf(base), code};
                return record;
            }
        }
        std::unique_ptr<OGRSpatialReference> geographic(srs.CloneGeogCS());
        if (!geographic) return record;
        geographic->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        std::string text = definitionOf(*geographic);
        if (text.empty()) return record;
        record = SystemRecord{std::move(text), nameOf(*geographic), epsgCodeOf(*geographic)};
        return record;
    });
    if (read.empty()) return false;
    out = std::move(read);
    return true;
}

bool GdalHalfImp::readProjected(const std::string& definition, SystemRecord& out) const {
    static SystemCacheOf<SystemRecord> cache;
    // An empty record stands for a text that is not a projected system.
    SystemRecord read = cache.resolve(definition, [&definition] {
        SystemRecord record;
        ensureInit();
        OGRSpatialReference srs;
        if (!fromWkt(definition, srs) || !srs.IsProjected()) return record;
        std::string text = definitionOf(srs);
        if (text.empty()) return record;
        record = SystemRecord{std::move(text), nameOf(srs), epsgCodeOf(srs)};
        return record;
    });
    if (read.empty()) return false;
    out = std::move(read);
    return true;
}

bool GdalHalfImp::readableSystem(const std::string& definition) const {
    ensureInit();
    GdalErrorTrap trap;
    OGRSpatialReference srs;
    return fromWkt(definition, srs);
}

bool GdalHalfImp::sameSystem(const std::string& a, const std::string& b) const {
    ensureInit();
    GdalErrorTrap trap;
    OGRSpatialReference first;
    OGRSpatialReference second;
    return fromWkt(a, first) && fromWkt(b, second) && engine::sameSystem(first, second);
}

std::string GdalHalfImp::usableDefinition(const std::string& text) const {
    ensureInit();
    GdalErrorTrap trap;
    OGRSpatialReference srs;
    if (!fromWkt(text, srs) || !isUsable(srs)) return {};
    return definitionOf(srs);
}

}  // namespace engine
