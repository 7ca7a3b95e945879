/*
 * Passes a preview request unchanged to the GDAL half, which is loaded first if no call has needed
 * it.
 */
#include "engine/services/Preview.h"

#include "engine/services/GdalHalf.h"

namespace engine {

bool WritePreview(const std::string& geotiff, const std::string& path, uint32_t maxSide,
                  uint32_t* width, uint32_t* height, const std::atomic<bool>* stop) {
    return GdalHalf::get().writePreview(geotiff, path, maxSide, width, height, stop);
}

}  // namespace engine
