#include "host/RasterFileInfo.h"

#include "host/ZlGdalServices.h"

bool ReadRasterFileInfo(const std::wstring& path, RasterFileInfo& out) {
    return ZlGdalServices::get().readRasterFileInfo(path, out);
}
