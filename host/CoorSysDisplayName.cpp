#include "host/CoorSysDisplayName.h"

#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"

namespace {

std::string withCode(const std::string& name, int epsgCode) {
    if (epsgCode == 0) return name;
    return name + " (EPSG:" + std::to_string(epsgCode) + ")";
}

}  // namespace

const std::string& CoorSysWkt(const GeoCoorSys* geo, const PrjCoorSys* prj) {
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
    GeoCoorSys geo;
    PrjCoorSys prj;
    geo.SetWkt(wkt);
    prj.SetWkt(wkt);
    return CoorSysDisplayName(geo, prj);
}
