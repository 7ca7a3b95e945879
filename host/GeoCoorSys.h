// The geographic part of a coordinate system (datum, ellipsoid, prime meridian), held as WKT.
// Default-constructed it is empty: no system.
#pragma once

#include <string>

class GeoCoorSys {
public:
    GeoCoorSys() = default;

    bool IsEmpty() const { return wkt_.empty(); }
    // The system's readable name, e.g. "NAD27"; "" when empty.
    const std::string& GetName() const { return name_; }
    // WKT2 text of the geographic system; "" when empty.
    const std::string& GetWkt() const { return wkt_; }
    // The system's EPSG code, e.g. 4267; 0 when it has none or is empty.
    int GetEpsgCode() const { return epsgCode_; }

    // Sets the system from WKT, keeping only its geographic part when a projected system is
    // given; false (and unchanged) when the text is not a readable system. Each text is read
    // once per process; later calls with it copy the result.
    bool SetWkt(const std::string& wkt);
    void Clear();

private:
    std::string wkt_;
    std::string name_;
    int epsgCode_ = 0;
};
