#include "host/MapInfoPrjConvertor.h"

#include <ogr_spatialref.h>

#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"
#include "host/ZlGdal.h"

bool MapInfoPrjConvertor::SetPrjFromMapInfo(GeoCoorSys& geo, PrjCoorSys& prj,
                                            const std::string& clause,
                                            const std::string& /*second*/) {
    zl_gdal::ensureInit();
    zl_gdal::ErrorTrap trap;
    OGRSpatialReference srs;
    if (clause.empty() || srs.importFromMICoordSys(clause.c_str()) != OGRERR_NONE) return false;
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (!zl_gdal::isUsable(srs)) return false;
    zl_gdal::identifyEpsg(srs);
    const std::string wkt = zl_gdal::toWkt(srs);
    GeoCoorSys newGeo;
    PrjCoorSys newPrj;
    if (!newGeo.SetWkt(wkt)) return false;
    if (srs.IsProjected() && !newPrj.SetWkt(wkt)) return false;
    geo = newGeo;
    prj = newPrj;
    return true;
}
