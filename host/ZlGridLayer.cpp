/*
 * Makes a layer that owns its grid store and asks it for the file name.
 */
#include "host/ZlGridLayer.h"

#include "host/BaseSpatialAPI.h"

ZlGridLayer* ZlGridLayer::NewLayer(BaseSpatialAPI* store) {
    if (!store) return nullptr;
    // Owned before the allocation, so a throwing new still frees the store.
    std::unique_ptr<BaseSpatialAPI> owned(store);
    return new ZlGridLayer(std::move(owned));
}

ZlGridLayer::ZlGridLayer(std::unique_ptr<BaseSpatialAPI> store) : store_(std::move(store)) {}

ZlGridLayer::~ZlGridLayer() = default;

std::wstring ZlGridLayer::getFileName() const {
    return store_->getFileName();
}
