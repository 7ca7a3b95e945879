#include "host/GeoCoorSys.h"

#include <ogr_spatialref.h>

#include <memory>

#include "host/ZlGdal.h"

bool GeoCoorSys::SetWkt(const std::string& wkt) {
    zl_gdal::ensureInit();
    OGRSpatialReference srs;
    if (!zl_gdal::fromWkt(wkt, srs)) return false;
    if (!srs.IsGeographic() && !srs.IsProjected()) return false;
    std::unique_ptr<OGRSpatialReference> geographic(srs.CloneGeogCS());
    if (!geographic) return false;
    std::string text = zl_gdal::toWkt(*geographic);
    if (text.empty()) return false;
    wkt_ = std::move(text);
    name_ = zl_gdal::nameOf(*geographic);
    return true;
}

void GeoCoorSys::Clear() {
    wkt_.clear();
    name_.clear();
}
