// A grid carried into another coordinate system, as a new cloud-optimised GeoTIFF in the file
// profile (FileProfile): GDAL's warper does the cells, on the worker pool's number of threads,
// by exactly the coordinate operation PROJ chooses for the grid (CoordinateOperationFor),
// always from the source's full-resolution cells, in bands of rows written as they are warped
// (the output is never held whole). Cells without source data are void. The output carries
// the source's metadata, with COORDINATE_OPERATION naming the datum shift when the datum
// changes, the statistics of its own cells and an overview pyramid when it is wider or taller
// than 400 cells. The work is the GDAL half's (GdalHalf), loaded then.
//
// Failures throw: ZlWriteFileException or ZlCreateFileException for a file that cannot be made
// or written (with the system's error), BallparkRefused for a ballpark datum shift not allowed,
// ZlHostLibraryException when the GDAL half cannot be loaded, and std::runtime_error saying why
// for anything else (no operation, a system or grid that cannot be read). A stop is "stopped".
// The output file is then gone.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/services/ReprojectionJob.h"

namespace base {
class StopFlag;
}  // namespace base

namespace engine {

// Writes the reprojected grid and returns its path. stop, when set, is polled throughout;
// progress rises from 0 to 95 while the cells are warped (the rest is the writing).
std::string Reproject(const ReprojectionJob& job, base::StopFlag* stop,
                      std::atomic<double>& progress);

// GDAL's name of a resampling method: "near", "bilinear", "cubic", "cubicspline", "lanczos",
// "average".
const char* GdalResamplingName(Resampling method);

}  // namespace engine
