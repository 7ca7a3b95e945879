#include "host/PrjCoorSys.h"

#include <ogr_spatialref.h>

#include "host/ZlGdal.h"

bool PrjCoorSys::SetWkt(const std::string& wkt) {
    zl_gdal::ensureInit();
    OGRSpatialReference srs;
    if (!zl_gdal::fromWkt(wkt, srs) || !srs.IsProjected()) return false;
    std::string text = zl_gdal::toWkt(srs);
    if (text.empty()) return false;
    wkt_ = std::move(text);
    name_ = zl_gdal::nameOf(srs);
    return true;
}

void PrjCoorSys::Clear() {
    wkt_.clear();
    name_.clear();
}
