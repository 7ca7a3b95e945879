// A picture of a grid the engine wrote (ImportOptions::Preview). A shaded
// relief tinted by elevation, made by GDAL's DEM processing (GDALDEMProcessing: hillshade
// with the sun in the north-west, and colour relief over a hypsometric ramp spanning the
// grid's recorded minimum to maximum), the two blended into one RGBA PNG. The grid is read at
// reduced resolution (from the overview nearest the size) so that the picture's long side
// has at most maxSide pixels; void cells are transparent, every other pixel opaque.
//
// Only path is written; nothing is left elsewhere (the intermediate rasters live in memory).
// Failures throw ZlWriteFileException naming path (the grid cannot be read, the PNG cannot be
// written); path may then hold a partial file, which the caller deletes. So may a stop. Made by
// the GDAL half (engine::GdalHalf), loaded on the first call (ZlHostLibraryException when it
// cannot be).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace engine {

// Writes the preview of the GeoTIFF at geotiff (UTF-8) to path (UTF-8) and gives its size.
// stop, when set, is polled throughout (between the steps and by GDAL's progress within each):
// once it is true the call returns false promptly. True when the picture is complete.
bool WritePreview(const std::string& geotiff, const std::string& path, uint32_t maxSide,
                  uint32_t* width = nullptr, uint32_t* height = nullptr,
                  const std::atomic<bool>* stop = nullptr);

}  // namespace engine
