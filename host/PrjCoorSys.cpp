/*
 * Fills the projected record from the host's own table or the GDAL half, and asks for registry
 * text only when GetWkt meets a stored code.
 */
#include "host/PrjCoorSys.h"

#include "host/ZlKnownSystems.h"
#include "host/gdal/ZlGdalServices.h"

bool PrjCoorSys::SetWkt(const std::string& wkt) {
    zl_systems::Known known;
    if (zl_systems::find(zl_systems::codeOf(wkt), known)) {
        // A known geographic system is refused without asking GDAL, and the record keeps its old
        // content.
        if (!known.projected) return false;
        Set_(zl_systems::reference(known.code), known.name, known.code);
        return true;
    }
    if (wkt.empty()) return false;
    // Only a successful read replaces the record, since the GDAL half fills this local one.
    PrjCoorSys read;
    if (!ZlGdalServices::get().readProjected(wkt, read)) return false;
    *this = std::move(read);
    return true;
}

const std::string& PrjCoorSys::GetWkt() const {
    if (zl_systems::codeOf(definition_) == 0) return definition_;
    return ZlGdalServices::get().registryWkt(zl_systems::codeOf(definition_));
}

void PrjCoorSys::Clear() {
    *this = PrjCoorSys();
}
