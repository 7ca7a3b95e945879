/*
 * Passes the path and the result record straight to the GDAL half.
 */
#include "host/RasterFileInfo.h"

#include "host/gdal/ZlGdalServices.h"

bool ReadRasterFileInfo(const std::wstring& path, RasterFileInfo& out) {
    return ZlGdalServices::get().readRasterFileInfo(path, out);
}
