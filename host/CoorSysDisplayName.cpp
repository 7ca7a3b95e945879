/*
 * Chooses between two records, the projected one first, and gives the definition or the engine's
 * display name of the chosen one.
 */
#include "host/CoorSysDisplayName.h"

#include "engine/services/Systems.h"
#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"

const std::string& CoorSysWkt(const GeoCoorSys* geo, const PrjCoorSys* prj) {
    // Static because the caller gets a reference, which must outlive this call.
    static const std::string none;
    if (prj && !prj->IsEmpty()) return prj->GetDefinition();
    if (geo && !geo->IsEmpty()) return geo->GetDefinition();
    return none;
}

std::string CoorSysDisplayName(const GeoCoorSys& geo, const PrjCoorSys& prj) {
    // With both empty, the engine is handed the empty geographic record.
    return engine::RecordDisplayName(prj.IsEmpty() ? geo.record() : prj.record());
}
