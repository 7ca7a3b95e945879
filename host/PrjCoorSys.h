// The projection part of a coordinate system, held as the WKT of the whole projected system
// (projection, parameters, units and the geographic system it is based on). Default-constructed
// it is empty: no projection, i.e. geographic coordinates.
#pragma once

#include <string>

class PrjCoorSys {
public:
    PrjCoorSys() = default;

    bool IsEmpty() const { return wkt_.empty(); }
    // The system's readable name, e.g. "NAD27 / UTM zone 12N"; "" when empty.
    const std::string& GetName() const { return name_; }
    // WKT2 text of the projected system; "" when empty.
    const std::string& GetWkt() const { return wkt_; }
    // The system's EPSG code, e.g. 26712; 0 when it has none or is empty.
    int GetEpsgCode() const { return epsgCode_; }

    // Sets the system from the WKT of a projected system; false (and unchanged) for other text.
    // Each text is read once per process; later calls with it copy the result.
    bool SetWkt(const std::string& wkt);
    void Clear();

private:
    std::string wkt_;
    std::string name_;
    int epsgCode_ = 0;
};
