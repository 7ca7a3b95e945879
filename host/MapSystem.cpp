/*
 * Wraps the engine's reading of a typed system in host handles; the empty projected record of a
 * geographic system leaves projection null.
 */
#include "host/MapSystem.h"

#include "engine/services/Systems.h"

MapSystem MakeMapSystem(const std::string& userText) {
    return MapSystemOf(engine::ReadTargetSystem(userText));
}

MapSystem MapSystemOf(const engine::TargetSystem& system) {
    MapSystem map;
    map.coorSys = std::make_unique<CoorSys>(GeoCoorSys(system.geo));
    if (!system.prj.empty()) map.projection = std::make_unique<Projection>(PrjCoorSys(system.prj));
    return map;
}
