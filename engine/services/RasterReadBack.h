// A GeoTIFF read back, for programs and tests that do not use GDAL themselves.
#pragma once

#include <string>

#include "engine/services/RasterFileInfo.h"

namespace engine {

// Reads the first band of the GeoTIFF at path into out (only GDAL's GTiff driver is tried);
// false, out untouched, when the file cannot be opened as one. Read by the GDAL half
// (GdalHalf), loaded on the first call.
bool ReadRasterFileInfo(const std::wstring& path, RasterFileInfo& out);

}  // namespace engine
