/*
 * Turns a MapInfo clause into the two host handles by having the engine fill local records first,
 * so geo and prj are assigned only after the whole clause was read.
 */
#include "host/MapInfoPrjConvertor.h"

#include <string>

#include "engine/services/Systems.h"
#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"

bool MapInfoPrjConvertor::SetPrjFromMapInfo(GeoCoorSys& geo, PrjCoorSys& prj,
                                            const std::string& clause,
                                            const std::string& /*second*/) {
    engine::SystemRecord geoRecord;
    engine::SystemRecord prjRecord;
    if (!engine::ReadClause(clause, geoRecord, prjRecord)) return false;
    geo = GeoCoorSys(std::move(geoRecord));
    prj = PrjCoorSys(std::move(prjRecord));
    return true;
}
