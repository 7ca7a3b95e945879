/*
 * Forwards the request unchanged to the ZlGdalServices::get() object; its result or exception
 * reaches the caller as is.
 */
#include "host/products/ZlPreview.h"

#include "host/gdal/ZlGdalServices.h"

bool ZlWritePreview(const std::string& geotiff, const std::string& path, uint32_t maxSide,
                    uint32_t* width, uint32_t* height, const std::atomic<bool>* stop) {
    return ZlGdalServices::get().writePreview(geotiff, path, maxSide, width, height, stop);
}
