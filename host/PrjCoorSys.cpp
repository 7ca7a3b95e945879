/*
 * Leaves the reading of definitions and their conversion to WKT to the engine, storing only the
 * resulting record.
 */
#include "host/PrjCoorSys.h"

#include "engine/services/Systems.h"

bool PrjCoorSys::SetWkt(const std::string& wkt) {
    return engine::ReadProjected(wkt, record_);
}

const std::string& PrjCoorSys::GetWkt() const {
    return engine::SystemWkt(record_.definition);
}

void PrjCoorSys::Clear() {
    *this = PrjCoorSys();
}
