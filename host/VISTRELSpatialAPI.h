// The host's grid store interface: one raster map per store, written in rectangles.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "host/BaseSpatialAPI.h"

class RasterInfo;
namespace base {
class StopFlag;
class TaskText;
}  // namespace base

// Store kinds for Create. The store makes one kind: a GeoTIFF grid.
using SpatialDataEnum = uint32_t;
constexpr SpatialDataEnum kSpatialDataGrid = 0x40200;

class VISTRELSpatialAPI : public BaseSpatialAPI {
public:
    virtual bool Create(const std::wstring& path, SpatialDataEnum kind, const wchar_t* text1,
                        const wchar_t* text2, bool flag1, bool flag2) = 0;
    virtual int32_t AddMapBlank(const RasterInfo& info) = 0;
    virtual bool UpdateRect(int32_t map, uint32_t firstRow, uint32_t lastRow, uint32_t firstCol,
                            uint32_t lastCol, const float* cells) = 0;
    virtual bool FreeCache() = 0;
    virtual bool SaveAndFreeCache(bool save) = 0;
    virtual bool MakePyramide(int scale, std::atomic<double>* progress, base::StopFlag* stop,
                              base::TaskText* description) = 0;
};
