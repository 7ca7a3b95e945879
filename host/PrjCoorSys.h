// The projection part of a coordinate system, held as the definition of the whole projected
// system (projection, parameters, units and the geographic system it is based on): "EPSG:n"
// for a system of the EPSG registry as the registry defines it, WKT2 for any other
// (engine/services/Systems.h). Default-constructed it is empty: no projection, i.e. geographic
// coordinates.
#pragma once

#include <string>
#include <utility>

#include "engine/SystemRecord.h"

class PrjCoorSys {
public:
    PrjCoorSys() = default;
    // Host-internal: the record as the engine resolved it.
    explicit PrjCoorSys(engine::SystemRecord record) : record_(std::move(record)) {}

    bool IsEmpty() const { return record_.empty(); }
    // The system's readable name, e.g. "NAD27 / UTM zone 12N"; "" when empty.
    const std::string& GetName() const { return record_.name; }
    // The system's definition, "EPSG:26712" or WKT2 text; "" when empty. What the host passes on.
    const std::string& GetDefinition() const { return record_.definition; }
    // The system as WKT2 text; "" when empty. For a definition "EPSG:n" the text is the
    // registry's, from the GDAL half, loaded for it.
    const std::string& GetWkt() const;
    // The system's EPSG code, e.g. 26712; 0 when it has none or is empty.
    int GetEpsgCode() const { return record_.epsgCode; }

    // Sets the system from the definition of a projected system ("EPSG:n" or WKT); false (and
    // unchanged) for other text. The systems the engine knows are read without GDAL; any other
    // text by the GDAL half, once per process, later calls with it copying the result.
    bool SetWkt(const std::string& wkt);
    void Clear();

    // Host-internal: the record.
    const engine::SystemRecord& record() const { return record_; }

private:
    engine::SystemRecord record_;
};
