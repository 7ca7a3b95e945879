/*
 * Fills the geographic record from the host's own table when the text has a known code, and
 * through the GDAL half otherwise.
 */
#include "host/GeoCoorSys.h"

#include "host/ZlKnownSystems.h"
#include "host/gdal/ZlGdalServices.h"

bool GeoCoorSys::SetWkt(const std::string& wkt) {
    zl_systems::Known known;
    if (zl_systems::find(zl_systems::codeOf(wkt), known)) {
        // A projected system is reduced to its base here: EPSG:26712 is stored as NAD27, code
        // 4267.
        Set_(zl_systems::reference(known.geographicCode), known.geographicName,
             known.geographicCode);
        return true;
    }
    if (wkt.empty()) return false;
    // Read into a local record, so that a failed read leaves this one as it was.
    GeoCoorSys read;
    if (!ZlGdalServices::get().readGeographic(wkt, read)) return false;
    *this = std::move(read);
    return true;
}

const std::string& GeoCoorSys::GetWkt() const {
    if (zl_systems::codeOf(definition_) == 0) return definition_;
    return ZlGdalServices::get().registryWkt(zl_systems::codeOf(definition_));
}

void GeoCoorSys::Clear() {
    *this = GeoCoorSys();
}
