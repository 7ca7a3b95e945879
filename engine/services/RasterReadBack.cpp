/*
 * Hands the read to the GDAL half and returns its answer unchanged.
 */
#include "engine/services/RasterReadBack.h"

#include "engine/services/GdalHalf.h"

namespace engine {

bool ReadRasterFileInfo(const std::wstring& path, RasterFileInfo& out) {
    return GdalHalf::get().readRasterFileInfo(path, out);
}

}  // namespace engine
