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

// Reads an EPSG code ("EPSG:4326", "EPSG:26912", or the bare number "4326"), WKT, a PROJ string
// or a MapInfo "CoordSys" clause; blanks around the text do not count. Systems equivalent to an
// EPSG system take its identity and name. Files and network look-ups are not used. Throws
// ZlIncorrectCoorSysException for text that is not a usable geographic or projected system,
// with the reason in its detail: PROJ's own for unreadable text, and for a system with a
// vertical part (a compound system) which horizontal system to name instead. Each text is read
// once per process; later calls with it copy the result (or the failure). Read by the GDAL
// half (ZlGdalServices), loaded on the first call.
MapSystem MakeMapSystem(const std::string& userText);
