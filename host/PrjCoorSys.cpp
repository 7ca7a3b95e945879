#include "host/PrjCoorSys.h"

#include <ogr_spatialref.h>

#include "host/gdal/ZlGdal.h"
#include "host/gdal/ZlSystemCache.h"

bool PrjCoorSys::SetWkt(const std::string& wkt) {
    static T_SystemCache<PrjCoorSys> cache;
    // An empty record stands for a text that is not a projected system.
    PrjCoorSys read = cache.resolve(wkt, [&wkt] {
        PrjCoorSys out;
        zl_gdal::ensureInit();
        OGRSpatialReference srs;
        if (!zl_gdal::fromWkt(wkt, srs) || !srs.IsProjected()) return out;
        out.wkt_ = zl_gdal::toWkt(srs);
        if (out.wkt_.empty()) return out;
        out.name_ = zl_gdal::nameOf(srs);
        out.epsgCode_ = zl_gdal::epsgCodeOf(srs);
        return out;
    });
    if (read.IsEmpty()) return false;
    *this = std::move(read);
    return true;
}

void PrjCoorSys::Clear() {
    *this = PrjCoorSys();
}
