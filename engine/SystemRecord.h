// A coordinate system as the engine passes it on: its definition ("EPSG:n" for a system of the
// EPSG registry as the registry defines it, WKT2 for any other), its readable name and its EPSG
// code. Empty, it stands for no system. The host's records (GeoCoorSys, PrjCoorSys) hold one;
// a target system (ReadTargetSystem) is two. Plain values; nothing can fail.
#pragma once

#include <string>

namespace engine {

struct SystemRecord {
    std::string definition;  // "" for none
    std::string name;        // "NAD27 / UTM zone 12N"; "" for none
    int epsgCode = 0;        // 0 when it has none

    bool empty() const { return definition.empty(); }
};

// A map's system: its geographic part and, for a projected system, its projection.
struct TargetSystem {
    SystemRecord geo;
    SystemRecord prj;  // empty for a geographic system

    bool empty() const { return geo.empty() && prj.empty(); }
    // The definition of the whole system: prj's when set, else geo's.
    const std::string& definition() const { return prj.empty() ? geo.definition : prj.definition; }
    // The system as a user names it: "EPSG:4326", or its name when it has no code.
    std::string label() const {
        const SystemRecord& whole = prj.empty() ? geo : prj;
        return whole.epsgCode != 0 ? "EPSG:" + std::to_string(whole.epsgCode) : whole.name;
    }
};

}  // namespace engine
