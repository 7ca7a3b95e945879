// Description of one raster map for SpatialAPI::AddMapBlank: kind, extent, no-data value,
// tiling, size and the cell size the source states.
#pragma once

#include <cstdint>

#include "host/ATBox.h"

// Raster kinds. The store writes one kind: single-band 32-bit float grids.
using ObjectsEnum = uint32_t;
constexpr ObjectsEnum kObjectsFloatGrid = 0x40203;

class RasterInfo {
public:
    explicit RasterInfo(ObjectsEnum kind) : kind_(kind) {}

    // The extent of the centres of the corner cells (not of the cells' outer edges).
    void putExtent(const ATBox& extent) { extent_ = extent; }
    // The accuracy of the cell values; kept with the description, not written to the file.
    void putDataError(double error) { dataError_ = error; }
    // The value of empty cells; null: the grid has none.
    void putNoValue(const float* value) {
        hasNoValue_ = value != nullptr;
        noValue_ = value ? *value : 0.0f;
    }
    // 0 leaves the store's choice (128); other sizes are rounded up to a multiple of 16.
    void putTileWidth(uint32_t width) { tileWidth_ = width; }
    void putTileHeight(uint32_t height) { tileHeight_ = height; }
    void putMapWidth(uint32_t width) { mapWidth_ = width; }
    void putMapHeight(uint32_t height) { mapHeight_ = height; }
    // The cell size the source states (e.g. a transfer's horizontal resolution), for an axis
    // whose extent cannot give one: a single column or row. Not above 0: none stated.
    void putCellSize(double x, double y) {
        cellSizeX_ = x;
        cellSizeY_ = y;
    }

    ObjectsEnum getKind() const { return kind_; }
    const ATBox& getExtent() const { return extent_; }
    double getDataError() const { return dataError_; }
    bool hasNoValue() const { return hasNoValue_; }
    float getNoValue() const { return noValue_; }
    uint32_t getTileWidth() const { return tileWidth_; }
    uint32_t getTileHeight() const { return tileHeight_; }
    uint32_t getMapWidth() const { return mapWidth_; }
    uint32_t getMapHeight() const { return mapHeight_; }
    double getCellSizeX() const { return cellSizeX_; }
    double getCellSizeY() const { return cellSizeY_; }

private:
    ObjectsEnum kind_;
    ATBox extent_;
    double dataError_ = 0.0;
    bool hasNoValue_ = false;
    float noValue_ = 0.0f;
    uint32_t tileWidth_ = 0;
    uint32_t tileHeight_ = 0;
    uint32_t mapWidth_ = 0;
    uint32_t mapHeight_ = 0;
    double cellSizeX_ = 0.0;
    double cellSizeY_ = 0.0;
};
