/*
 * Keeps its own copies of the geographic and projected records handed in, and answers for the
 * recorded system through CoorSysWkt and CoorSysDisplayName, which both prefer the projected one.
 */
#include "host/BaseSpatialAPI.h"

#include "host/CoorSysDisplayName.h"
#include "host/ZlSystem.h"

BaseSpatialAPI::BaseSpatialAPI() = default;

BaseSpatialAPI::~BaseSpatialAPI() = default;

void BaseSpatialAPI::putCoorSystem(const GeoCoorSys* geo) {
    geo_ = geo ? *geo : GeoCoorSys();
}

void BaseSpatialAPI::putProjection(const PrjCoorSys* prj) {
    prj_ = prj ? *prj : PrjCoorSys();
}

std::wstring BaseSpatialAPI::getFileName() const {
    return path_.empty() ? std::wstring() : ZlSystem::Utf8ToWide(path_);
}

std::string BaseSpatialAPI::recordedCrsName() const {
    return CoorSysDisplayName(geo_, prj_);
}

// The reference can point into geo_ or prj_, so copy the text before recording another system.
const std::string& BaseSpatialAPI::recordedCrs() const {
    return CoorSysWkt(&geo_, &prj_);
}
