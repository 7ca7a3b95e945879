/*
 * Compares systems and starts warps, leaving the real work to the GDAL half. Compatibility reduces
 * each pair of records to one definition and settles the simplest match itself, while Reproject
 * passes this object's progress and failure fields along, so that they describe its latest run.
 */
#include "host/ReprojectionNet.h"

#include <exception>
#include <string>

#include "host/CoorSys.h"
#include "host/CoorSysDisplayName.h"
#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"
#include "host/Projection.h"
#include "host/ZlKnownSystems.h"
#include "host/gdal/ZlGdalServices.h"

const char* ReprojectionNet::ResamplingName(int method) {
    switch (method) {
        case kNearest:
            return "near";
        case kBilinear:
            return "bilinear";
        case kCubic:
            return "cubic";
        case kCubicSpline:
            return "cubicspline";
        case kLanczos:
            return "lanczos";
        case kAverage:
            return "average";
        // The unset method of CoorSys, -1, also ends here, so test the result for null before
        // using it as text.
        default:
            return nullptr;
    }
}

ReprojectionNet::ReprojectionNet() = default;

ReprojectionNet::~ReprojectionNet() = default;

GeoCoorSys* ReprojectionNet::CoorSysToU(CoorSys* coorSys) {
    return coorSys ? coorSys->GetGeoCoorSysPtr() : nullptr;
}

PrjCoorSys* ReprojectionNet::ProjectionToU(Projection* projection) {
    return projection ? projection->GetPrjCoorSysPtr() : nullptr;
}

uint32_t ReprojectionNet::Compatibility(const GeoCoorSys* sourceGeo, const PrjCoorSys* sourcePrj,
                                        const GeoCoorSys* targetGeo, const PrjCoorSys* targetPrj) {
    const std::string& source = CoorSysWkt(sourceGeo, sourcePrj);
    const std::string& target = CoorSysWkt(targetGeo, targetPrj);
    // One system the host knows on both sides is the same system; any other pair is GDAL's.
    zl_systems::Known known;
    // Equal text is not enough: two missing systems are equal as well, so the code must also be
    // one the host knows before the pair counts as the same system.
    if (source == target && zl_systems::find(zl_systems::codeOf(source), known)) {
        return kSameSystem;
    }
    return ZlGdalServices::get().compatibility(source, target);
}

ZlGridLayer* ReprojectionNet::Reproject(ZlGridLayer* layer, const std::wstring& directory,
                                        CoorSys* target, Projection* targetProjection, int method,
                                        ZlStopFlag*& stop) {
    // Compatibility lets a loading failure through to its caller, whereas here it becomes a null
    // result.
    try {
        return ZlGdalServices::get().reproject(layer, directory, target, targetProjection, method,
                                               stop, progress_, lastError_, lastFailure_);
    } catch (const std::exception& e) {
        // The GDAL half could not be loaded: no grid, and the reason.
        lastError_ = e.what();
        // Keeps the exception object itself, so a caller can rethrow it with its own type, which
        // the text in lastError_ cannot offer.
        lastFailure_ = std::current_exception();
        return nullptr;
    }
}
