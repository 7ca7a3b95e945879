// The GDAL half's one entry point: its implementation of the port, for the engine that loaded it.
#include "engine/gdal/GdalHalfImp.h"

extern "C" __attribute__((visibility("default"))) const engine::GdalHalf* engine_gdal_half(
    unsigned version) {
    static const engine::GdalHalfImp half;
    return version == engine::GdalHalf::kVersion ? &half : nullptr;
}
