/*
 * Hands a reprojection to the GDAL half, loading it if need be, and separately maps resampling
 * methods to GDAL's names, which needs no library.
 */
#include "engine/services/Reprojection.h"

#include "engine/services/GdalHalf.h"

namespace engine {

std::string Reproject(const ReprojectionJob& job, base::StopFlag* stop,
                      std::atomic<double>& progress) {
    return GdalHalf::get().reproject(job, stop, progress);
}

const char* GdalResamplingName(Resampling method) {
    switch (method) {
        case Resampling::Nearest:
            return "near";
        case Resampling::Bilinear:
            return "bilinear";
        case Resampling::Cubic:
            return "cubic";
        case Resampling::CubicSpline:
            return "cubicspline";
        case Resampling::Lanczos:
            return "lanczos";
        case Resampling::Average:
            return "average";
    }
    // Reached only by a value outside the cases above, which is then named as bilinear.
    return "bilinear";
}

}  // namespace engine
