#include "host/CoorSysDisplayName.h"

#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"
#include "host/gdal/ZlGdal.h"
#include "host/gdal/ZlSystemCache.h"

namespace {

std::string withCode(const std::string& name, int epsgCode) {
    if (epsgCode == 0) return name;
    return name + " (EPSG:" + std::to_string(epsgCode) + ")";
}

}  // namespace

const std::string& CoorSysWkt(const GeoCoorSys* geo, const PrjCoorSys* prj) {
    static const std::string none;
    if (prj && !prj->IsEmpty()) return prj->GetWkt();
    if (geo && !geo->IsEmpty()) return geo->GetWkt();
    return none;
}

std::string CoorSysDisplayName(const GeoCoorSys& geo, const PrjCoorSys& prj) {
    if (!prj.IsEmpty()) return withCode(prj.GetName(), prj.GetEpsgCode());
    if (!geo.IsEmpty()) return withCode(geo.GetName(), geo.GetEpsgCode());
    return {};
}

std::string CoorSysDisplayName(const std::string& wkt) {
    if (wkt.empty()) return {};
    static T_SystemCache<std::string> names;
    return names.resolve(wkt, [&wkt] {
        zl_gdal::ensureInit();
        std::string horizontal;
        std::string verticalName;
        int verticalCode = 0;
        if (!zl_gdal::splitCompound(wkt, horizontal, verticalCode, verticalName)) {
            return std::string();
        }
        GeoCoorSys geo;
        PrjCoorSys prj;
        geo.SetWkt(horizontal);
        prj.SetWkt(horizontal);
        std::string name = CoorSysDisplayName(geo, prj);
        if (!name.empty() && !verticalName.empty()) {
            name += " + " + withCode(verticalName, verticalCode);
        }
        return name;
    });
}
