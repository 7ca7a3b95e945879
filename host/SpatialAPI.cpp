#include "host/SpatialAPI.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>

#include "host/RasterInfo.h"
#include "host/ZlCreateFileException.h"
#include "host/ZlGeoTiffStore.h"
#include "host/ZlSystem.h"
#include "host/ZlTestSeams.h"
#include "host/ZlWriteFileException.h"

namespace {

// Cell size along one axis from the extent of the cell centres; 0 when it cannot be derived.
double axisCellSize(double low, double high, uint32_t cells) {
    if (cells < 2) return 0.0;
    const double size = (high - low) / static_cast<double>(cells - 1);
    return std::isfinite(size) && size > 0.0 ? size : 0.0;
}

}  // namespace

SpatialAPI::SpatialAPI() = default;

SpatialAPI::SpatialAPI(std::unique_ptr<ZlGeoTiffStore> store) {
    store_ = std::move(store);
}

SpatialAPI::~SpatialAPI() = default;

bool SpatialAPI::Create(const std::wstring& path, SpatialDataEnum kind, const wchar_t* text1,
                        const wchar_t* /*text2*/, bool /*flag1*/, bool /*flag2*/) {
    if (store_ || path.empty() || kind != kSpatialDataGrid) return false;
    const std::string file = ZlSystem::WideToUtf8(path);
    // The file exists from here on; AddMapBlank makes the GeoTIFF in its place.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    store_ = std::make_unique<ZlGeoTiffStore>(file);
    description_ = text1 ? ZlSystem::WideToUtf8(text1) : std::string();
    return true;
}

int32_t SpatialAPI::AddMapBlank(const RasterInfo& info) {
    if (!store_ || store_->isOpen()) return -1;
    if (info.getKind() != kObjectsFloatGrid) {
        throw ZlCreateFileException(store_->path(), "the store holds only Float32 grids");
    }
    ZlGeoTiffStore::Layout layout;
    layout.width = info.getMapWidth();
    layout.height = info.getMapHeight();
    layout.tileWidth = info.getTileWidth();
    layout.tileHeight = info.getTileHeight();
    layout.hasNoData = info.hasNoValue();
    layout.noData = info.getNoValue();

    const ATBox& box = info.getExtent();
    double cellX = axisCellSize(box.dXmin, box.dXmax, layout.width);
    double cellY = axisCellSize(box.dYmin, box.dYmax, layout.height);
    if (cellX == 0.0) cellX = cellY;
    if (cellY == 0.0) cellY = cellX;
    if (cellX == 0.0) cellX = cellY = 1.0;
    layout.geoTransform[0] = box.dXmin - cellX / 2.0;
    layout.geoTransform[1] = cellX;
    layout.geoTransform[2] = 0.0;
    layout.geoTransform[3] = box.dYmax + cellY / 2.0;
    layout.geoTransform[4] = 0.0;
    layout.geoTransform[5] = -cellY;

    store_->create(layout, description_);
    if (!recordedCrs_().empty()) applyCrs_();
    return 0;
}

bool SpatialAPI::UpdateRect(int32_t map, uint32_t firstRow, uint32_t lastRow, uint32_t firstCol,
                            uint32_t lastCol, const float* cells) {
    if (!store_) return false;
    if (!store_->isOpen()) {
        throw ZlWriteFileException(store_->path(), "writing cells: the grid was not laid out");
    }
    const ZlGeoTiffStore::Layout& layout = store_->layout();
    if (map != 0 || !cells || firstRow > lastRow || firstCol > lastCol ||
        lastRow >= layout.height || lastCol >= layout.width) {
        return false;
    }
    store_->writeRect(firstCol, firstRow, lastCol - firstCol + 1, lastRow - firstRow + 1, cells);
    ZlTestSeams::observeWrite_(firstRow, lastRow);
    return true;
}

bool SpatialAPI::FreeCache() {
    if (!store_ || !store_->isOpen()) return false;
    store_->flush();
    return true;
}

bool SpatialAPI::SaveAndFreeCache(bool /*save*/) {
    return FreeCache();
}

bool SpatialAPI::MakePyramide(int scale, std::atomic<double>* progress, std::atomic<bool>* stop,
                              ZlTaskText* /*description*/) {
    if (!store_ || !store_->isOpen()) return false;
    return store_->buildOverviews(scale > 0 ? scale : 100.0, progress, stop);
}
