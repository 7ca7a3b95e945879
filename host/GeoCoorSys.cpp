#include "host/GeoCoorSys.h"

#include <ogr_spatialref.h>

#include <memory>

#include "host/gdal/ZlGdal.h"
#include "host/gdal/ZlSystemCache.h"

bool GeoCoorSys::SetWkt(const std::string& wkt) {
    static T_SystemCache<GeoCoorSys> cache;
    // An empty record stands for a text that is not a readable system.
    GeoCoorSys read = cache.resolve(wkt, [&wkt] {
        GeoCoorSys out;
        zl_gdal::ensureInit();
        OGRSpatialReference srs;
        if (!zl_gdal::fromWkt(wkt, srs)) return out;
        if (!srs.IsGeographic() && !srs.IsProjected()) return out;
        std::unique_ptr<OGRSpatialReference> geographic(srs.CloneGeogCS());
        if (!geographic) return out;
        out.wkt_ = zl_gdal::toWkt(*geographic);
        if (out.wkt_.empty()) return out;
        out.name_ = zl_gdal::nameOf(*geographic);
        out.epsgCode_ = zl_gdal::epsgCodeOf(*geographic);
        return out;
    });
    if (read.IsEmpty()) return false;
    *this = std::move(read);
    return true;
}

void GeoCoorSys::Clear() {
    *this = GeoCoorSys();
}
