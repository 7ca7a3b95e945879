/*
 * Warps a grid layer into another system by gathering the layer's grid, source system, target and
 * options into one engine::ReprojectionJob and wrapping the file the engine writes in a new layer.
 * The job takes its cells from the store's raw rows or from its written file, so every row must be
 * in before Reproject is called. Failures inside the try block end in one null return, with the
 * reason in lastError_ and the exception to pass on in lastFailure_.
 */
#include "host/ReprojectionNet.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/BaseException.h"
#include "base/ZlReprojectionImpossibleException.h"
#include "engine/cog/CogWriter.h"
#include "engine/services/Reprojection.h"
#include "engine/services/Systems.h"
#include "host/CoorSys.h"
#include "host/CoorSysDisplayName.h"
#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"
#include "host/Projection.h"
#include "host/SpatialAPI.h"
#include "host/ZlGridLayer.h"
#include "host/ZlSystem.h"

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
    return engine::CompareSystems(CoorSysWkt(sourceGeo, sourcePrj),
                                  CoorSysWkt(targetGeo, targetPrj));
}

ZlGridLayer* ReprojectionNet::Reproject(ZlGridLayer* layer, const std::wstring& directory,
                                        CoorSys* target, Projection* targetProjection, int method,
                                        base::StopFlag*& stop) {
    progress_ = 0.0;
    lastError_.clear();
    lastFailure_ = nullptr;
    try {
        // The range test guards the cast to engine::Resampling further down; it relies on kNearest
        // and kAverage being the first and last methods.
        if (method < kNearest || method > kAverage) {
            throw std::runtime_error("unknown resampling method " + std::to_string(method));
        }
        // dynamic_cast gives null for a null store as well as for one of another class, so the
        // next test covers both, and a null layer too.
        auto* store = layer ? dynamic_cast<SpatialAPI*>(layer->getStore()) : nullptr;
        if (!store || !store->layout()) throw std::runtime_error("the layer has no grid");
        const engine::CogProfile& grid = *store->layout();
        if (!store->complete()) throw std::runtime_error("the layer's grid is incomplete");

        engine::ReprojectionJob job;
        job.system = store->recordedCrs();
        if (job.system.empty()) throw std::runtime_error("the layer has no coordinate system");
        job.width = grid.width;
        job.height = grid.height;
        std::copy(grid.geoTransform, grid.geoTransform + 6, job.geoTransform);
        job.hasNoData = grid.hasNoData;
        job.noData = grid.noData;
        job.tileWidth = grid.tileWidth;
        job.tileHeight = grid.tileHeight;
        job.metadata = store->metadata();
        const GeoCoorSys* targetGeo = CoorSysToU(target);
        const PrjCoorSys* targetPrj = ProjectionToU(targetProjection);
        job.target = CoorSysWkt(targetGeo, targetPrj);
        // The name is made from references, so a missing handle is replaced by an empty record.
        job.targetName = CoorSysDisplayName(targetGeo ? *targetGeo : GeoCoorSys(),
                                            targetPrj ? *targetPrj : PrjCoorSys());
        job.grid = options_.target;
        job.warp = options_.warp;
        // Must follow the copy of options_.warp, which would otherwise overwrite the caller's
        // method.
        job.warp.resampling = static_cast<engine::Resampling>(method);
        job.encoding = options_.encoding;
        job.directory = ZlSystem::WideToUtf8(directory);
        // The source: the store's uncompressed rows when it was kept for reprojection, else its
        // written file (a store the caller did not prepare).
        job.cells = store->reprojectionSource();
        if (!job.cells) {
            // Close gives false only when its writing was stopped; throwing here sends that case
            // down the same path as the other failures.
            if (!store->Close()) throw std::runtime_error("stopped");
            job.file = store->path();
        }
        const std::string output = engine::Reproject(job, stop, progress_);
        ZlGridLayer* reprojected =
            ZlGridLayer::NewLayer(std::make_unique<SpatialAPI>(output).release());
        progress_ = 100.0;
        return reprojected;
    } catch (const BaseException& e) {
        // The host's own failures (a file that cannot be written, the GDAL half that cannot be
        // loaded) go on as they are.
        lastError_ = e.what();
        // Keeps the exception with its own type, so that the fallback below does not replace it.
        lastFailure_ = std::current_exception();
    } catch (const std::exception& e) {
        lastError_ = e.what();
    } catch (...) {
        lastError_ = "unknown failure";
    }
    // Reached only after a catch, since success returns above; failures that are not a
    // BaseException are wrapped here with the text just stored.
    if (!lastFailure_) {
        lastFailure_ = std::make_exception_ptr(ZlReprojectionImpossibleException(lastError_));
    }
    return nullptr;
}
