#include "host/CoorSysDisplayName.h"

#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"

namespace {

std::string withCode(const std::string& name, int epsgCode) {
    if (epsgCode == 0) return name;
    return name + " (EPSG:" + std::to_string(epsgCode) + ")";
}

}  // namespace

std::string CoorSysDisplayName(const GeoCoorSys& geo, const PrjCoorSys& prj) {
    if (!prj.IsEmpty()) return withCode(prj.GetName(), prj.GetEpsgCode());
    if (!geo.IsEmpty()) return withCode(geo.GetName(), geo.GetEpsgCode());
    return {};
}
