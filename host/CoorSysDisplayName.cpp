/*
 * Picks one system out of a geographic and projected record pair, projected first, and builds its
 * label. Text input is turned into such a pair when zl_systems has a code for it, and otherwise
 * goes to the GDAL half.
 */
#include "host/CoorSysDisplayName.h"

#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"
#include "host/ZlKnownSystems.h"
#include "host/gdal/ZlGdalServices.h"

namespace {

std::string withCode(const std::string& name, int epsgCode) {
    if (epsgCode == 0) return name;
    return name + " (EPSG:" + std::to_string(epsgCode) + ")";
}

}  // namespace

const std::string& CoorSysWkt(const GeoCoorSys* geo, const PrjCoorSys* prj) {
    // Static, because the function returns a reference and the empty result must outlive the call.
    static const std::string none;
    if (prj && !prj->IsEmpty()) return prj->GetDefinition();
    if (geo && !geo->IsEmpty()) return geo->GetDefinition();
    return none;
}

std::string CoorSysDisplayName(const GeoCoorSys& geo, const PrjCoorSys& prj) {
    if (!prj.IsEmpty()) return withCode(prj.GetName(), prj.GetEpsgCode());
    if (!geo.IsEmpty()) return withCode(geo.GetName(), geo.GetEpsgCode());
    return {};
}

std::string CoorSysDisplayName(const std::string& wkt) {
    if (wkt.empty()) return {};
    // A system the host knows is named by it; any other (a compound one, read back from a
    // file, say) by the GDAL half.
    if (zl_systems::codeOf(wkt) != 0) {
        GeoCoorSys geo;
        PrjCoorSys prj;
        if (geo.SetWkt(wkt)) {
            // The result is not checked: for a geographic system SetWkt returns false and leaves
            // prj empty, so the overload below names geo instead.
            prj.SetWkt(wkt);
            return CoorSysDisplayName(geo, prj);
        }
    }
    return ZlGdalServices::get().displayName(wkt);
}

std::string CoorSysDisplayName(const std::string& horizontalName, int verticalCode) {
    // An empty horizontal name gives an empty result even when a vertical code is present.
    if (horizontalName.empty() || verticalCode == 0) return horizontalName;
    const std::string vertical = zl_systems::verticalName(verticalCode);
    if (vertical.empty()) return {};
    return horizontalName + " + " + withCode(vertical, verticalCode);
}
