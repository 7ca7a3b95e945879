// The projection part of a coordinate system, held as the definition of the whole projected
// system (projection, parameters, units and the geographic system it is based on): "EPSG:n"
// for a system of the EPSG registry as the registry defines it, WKT2 for any other
// (ZlKnownSystems). Default-constructed it is empty: no projection, i.e. geographic
// coordinates.
#pragma once

#include <string>
#include <utility>

class PrjCoorSys {
public:
    PrjCoorSys() = default;

    bool IsEmpty() const { return definition_.empty(); }
    // The system's readable name, e.g. "NAD27 / UTM zone 12N"; "" when empty.
    const std::string& GetName() const { return name_; }
    // The system's definition, "EPSG:26712" or WKT2 text; "" when empty. What the host passes on.
    const std::string& GetDefinition() const { return definition_; }
    // The system as WKT2 text; "" when empty. For a definition "EPSG:n" the text is the
    // registry's, from the GDAL half (ZlGdalServices), loaded for it.
    const std::string& GetWkt() const;
    // The system's EPSG code, e.g. 26712; 0 when it has none or is empty.
    int GetEpsgCode() const { return epsgCode_; }

    // Sets the system from the definition of a projected system ("EPSG:n" or WKT); false (and
    // unchanged) for other text. The systems the host knows (ZlKnownSystems) are read by the
    // host itself; any other text by the GDAL half, once per process, later calls with it
    // copying the result.
    bool SetWkt(const std::string& wkt);
    void Clear();

    // Host-internal: the record as the host's resolution of a system found it.
    void Set_(std::string wkt, std::string name, int epsgCode) {
        definition_ = std::move(wkt);
        name_ = std::move(name);
        epsgCode_ = epsgCode;
    }

private:
    std::string definition_;
    std::string name_;
    int epsgCode_ = 0;
};
