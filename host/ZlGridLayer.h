// A grid layer: a layer whose store is a raster grid.
#pragma once

#include <memory>
#include <string>

#include "host/ZlLayer.h"

class BaseSpatialAPI;

class ZlGridLayer : public ZlLayer {
public:
    // A new layer that takes store over (it is freed with the layer); null for a null store.
    static ZlGridLayer* NewLayer(BaseSpatialAPI* store);
    ~ZlGridLayer() override;

    std::wstring getFileName() const override;
    BaseSpatialAPI* getStore() const { return store_.get(); }

private:
    explicit ZlGridLayer(std::unique_ptr<BaseSpatialAPI> store);

    std::unique_ptr<BaseSpatialAPI> store_;
};
