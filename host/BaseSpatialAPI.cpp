#include "host/BaseSpatialAPI.h"

#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"
#include "host/ZlGeoTiffStore.h"
#include "host/ZlSystem.h"

BaseSpatialAPI::BaseSpatialAPI() = default;

BaseSpatialAPI::~BaseSpatialAPI() = default;

void BaseSpatialAPI::putCoorSystem(const GeoCoorSys* geo) {
    geoWkt_ = geo ? geo->GetWkt() : std::string();
    applyCrs_();
}

void BaseSpatialAPI::putProjection(const PrjCoorSys* prj) {
    prjWkt_ = prj ? prj->GetWkt() : std::string();
    applyCrs_();
}

std::wstring BaseSpatialAPI::getFileName() const {
    return store_ ? ZlSystem::Utf8ToWide(store_->path()) : std::wstring();
}

std::string BaseSpatialAPI::recordedCrs_() const {
    return prjWkt_.empty() ? geoWkt_ : prjWkt_;
}

void BaseSpatialAPI::applyCrs_() {
    if (store_ && store_->isOpen()) store_->setCrs(recordedCrs_());
}
