// A map's coordinate system made from what a user types.
#pragma once

#include <memory>
#include <string>

#include "engine/SystemRecord.h"
#include "host/CoorSys.h"
#include "host/Projection.h"

struct MapSystem {
    std::unique_ptr<CoorSys> coorSys;        // always set
    std::unique_ptr<Projection> projection;  // null for a geographic system
};

// Reads an EPSG code ("EPSG:4326", "EPSG:26912", or the bare number "4326"), WKT, a PROJ string
// or a MapInfo "CoordSys" clause as engine::ReadTargetSystem reads it: blanks around the text do
// not count, systems equivalent to an EPSG system take its identity and name, and text that is
// not a usable geographic or projected system throws ZlIncorrectCoorSysException with the
// reason in its detail. Each text is read once per process.
MapSystem MakeMapSystem(const std::string& userText);

// The handles of a system the engine has read (engine::ReadTargetSystem): records of their own,
// shared with nothing.
MapSystem MapSystemOf(const engine::TargetSystem& system);
