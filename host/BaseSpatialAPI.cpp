#include "host/BaseSpatialAPI.h"

#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"
#include "host/ZlSystem.h"

BaseSpatialAPI::BaseSpatialAPI() = default;

BaseSpatialAPI::~BaseSpatialAPI() = default;

void BaseSpatialAPI::putCoorSystem(const GeoCoorSys* geo) {
    geoWkt_ = geo ? geo->GetWkt() : std::string();
}

void BaseSpatialAPI::putProjection(const PrjCoorSys* prj) {
    prjWkt_ = prj ? prj->GetWkt() : std::string();
}

std::wstring BaseSpatialAPI::getFileName() const {
    return path_.empty() ? std::wstring() : ZlSystem::Utf8ToWide(path_);
}

std::string BaseSpatialAPI::recordedCrs() const {
    return prjWkt_.empty() ? geoWkt_ : prjWkt_;
}
