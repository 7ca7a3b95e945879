// A map's coordinate system made from what a user types.
#pragma once

#include <memory>
#include <string>

#include "host/CoorSys.h"
#include "host/Projection.h"

struct MapSystem {
    std::unique_ptr<CoorSys> coorSys;        // always set
    std::unique_ptr<Projection> projection;  // null for a geographic system
};

// Reads an EPSG code ("EPSG:4326", "EPSG:26912"), WKT, a PROJ string or a MapInfo "CoordSys"
// clause. Systems equivalent to an EPSG system take its identity and name. Files and network
// look-ups are not used. Throws ZlIncorrectCoorSysException for text that is not a usable
// geographic or projected system (a vertical part of a compound system is dropped).
MapSystem MakeMapSystem(const std::string& userText);
