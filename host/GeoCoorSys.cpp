/*
 * Leaves reading a system and finding its WKT to the engine, around one stored record.
 */
#include "host/GeoCoorSys.h"

#include "engine/services/Systems.h"

bool GeoCoorSys::SetWkt(const std::string& wkt) {
    return engine::ReadGeographic(wkt, record_);
}

// Looked up from the definition on each call.
const std::string& GeoCoorSys::GetWkt() const {
    return engine::SystemWkt(record_.definition);
}

void GeoCoorSys::Clear() {
    *this = GeoCoorSys();
}
