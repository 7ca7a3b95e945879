#include "engine/services/Systems.h"

#include <cstdio>
#include <string>

#include "engine/crs/KnownSystems.h"
#include "engine/services/GdalHalf.h"

namespace engine {

namespace {

// The EPSG code of a clause of the exact form the transfer reader writes for a northern UTM
// zone ("CoordSys Earth Projection 8,62,"m",-111, 0, 0.9996, 500000, 0") on a datum the EPSG
// registry has UTM systems for (NAD27 62, NAD83 74, WGS 72 103, WGS 84 104); 0 for any other
// text. Such a clause is the registry's system of that code, which the engine knows by itself
// (KnownSystems); GDAL reads it as the same system (a test holds the two readings against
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
    return KnownUtmCode(datum, zone, true);
}

SystemRecord geographicRecord(const KnownSystem& known) {
    return SystemRecord{RegistryReference(known.geographicCode), known.geographicName,
                        known.geographicCode};
}

SystemRecord projectedRecord(const KnownSystem& known) {
    return SystemRecord{RegistryReference(known.code), known.name, known.code};
}

std::string withCode(const std::string& name, int epsgCode) {
    if (epsgCode == 0) return name;
    return name + " (EPSG:" + std::to_string(epsgCode) + ")";
}

}  // namespace

bool ReadClause(const std::string& clause, SystemRecord& geo, SystemRecord& prj) {
    KnownSystem known;
    if (FindKnownSystem(utmEpsgCode(clause), known)) {
        geo = geographicRecord(known);
        prj = projectedRecord(known);
        return true;
    }
    if (clause.empty()) return false;
    SystemRecord readGeo;
    SystemRecord readPrj;
    if (!GdalHalf::get().readClause(clause, readGeo, readPrj)) return false;
    geo = std::move(readGeo);
    prj = std::move(readPrj);
    return true;
}

bool ReadGeographic(const std::string& definition, SystemRecord& out) {
    KnownSystem known;
    if (FindKnownSystem(RegistryCode(definition), known)) {
        out = geographicRecord(known);
        return true;
    }
    if (definition.empty()) return false;
    SystemRecord read;
    if (!GdalHalf::get().readGeographic(definition, read)) return false;
    out = std::move(read);
    return true;
}

bool ReadProjected(const std::string& definition, SystemRecord& out) {
    KnownSystem known;
    if (FindKnownSystem(RegistryCode(definition), known)) {
        if (!known.projected) return false;
        out = projectedRecord(known);
        return true;
    }
    if (definition.empty()) return false;
    SystemRecord read;
    if (!GdalHalf::get().readProjected(definition, read)) return false;
    out = std::move(read);
    return true;
}

const std::string& SystemWkt(const std::string& definition) {
    const int code = RegistryCode(definition);
    if (code == 0) return definition;
    return GdalHalf::get().registryWkt(code);
}

TargetSystem ReadTargetSystem(const std::string& text) {
    return GdalHalf::get().readTarget(text);
}

std::string RecordDisplayName(const SystemRecord& record) {
    if (record.empty()) return {};
    return withCode(record.name, record.epsgCode);
}

std::string SystemDisplayName(const std::string& definition) {
    if (definition.empty()) return {};
    // A system the engine knows is named by it; any other (a compound one, read back from a
    // file, say) by the GDAL half.
    if (RegistryCode(definition) != 0) {
        SystemRecord geo;
        SystemRecord prj;
        if (ReadGeographic(definition, geo)) {
            ReadProjected(definition, prj);
            return RecordDisplayName(prj.empty() ? geo : prj);
        }
    }
    return GdalHalf::get().displayName(definition);
}

std::string CompoundDisplayName(const std::string& horizontalName, int verticalCode) {
    if (horizontalName.empty() || verticalCode == 0) return horizontalName;
    const std::string vertical = KnownVerticalName(verticalCode);
    if (vertical.empty()) return {};
    return horizontalName + " + " + withCode(vertical, verticalCode);
}

uint32_t CompareSystems(const std::string& source, const std::string& target) {
    // One system the engine knows on both sides is the same system; any other pair is GDAL's.
    KnownSystem known;
    if (source == target && FindKnownSystem(RegistryCode(source), known)) return kSameSystem;
    return GdalHalf::get().compareSystems(source, target);
}

CoordinateOperation CoordinateOperationFor(const std::string& sourceWkt,
                                           const std::string& targetWkt,
                                           const double geoTransform[6], uint32_t width,
                                           uint32_t height) {
    return GdalHalf::get().coordinateOperation(sourceWkt, targetWkt, geoTransform, width, height);
}

}  // namespace engine
