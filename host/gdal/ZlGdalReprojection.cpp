// The GDAL half of the reprojection tool: comparing two systems, and the warp.
#include <gdal_utils.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/CoorSys.h"
#include "host/CoorSysDisplayName.h"
#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"
#include "host/Projection.h"
#include "host/ReprojectionNet.h"
#include "host/SpatialAPI.h"
#include "host/ZlCoordinateOperation.h"
#include "host/ZlGeoTiffConventions.h"
#include "host/ZlGridLayer.h"
#include "host/ZlGridRules.h"
#include "host/ZlRawGrid.h"
#include "host/ZlSystem.h"
#include "host/ZlSystemCache.h"
#include "host/ZlWrittenFiles.h"
#include "host/base/BaseException.h"
#include "host/base/ZlCreateFileException.h"
#include "host/base/ZlGridMetadata.h"
#include "host/base/ZlReprojectionImpossibleException.h"
#include "host/base/ZlStopFlag.h"
#include "host/cog/ZlCogWriter.h"
#include "host/cog/ZlWorkerPool.h"
#include "host/gdal/ZlGdal.h"
#include "host/gdal/ZlGdalHalf.h"

namespace {

using zl_gdal::Dataset;
using zl_gdal::numberText;

constexpr double kWarpMemoryLimit = 64.0 * 1024 * 1024;
// Rows warped at a time: at most 256, fewer for a small grid so that its warp still reports
// its progress (and looks at the stop flag) a dozen times or more; and the share of the
// progress the warp takes (the rest is writing the file).
constexpr int kMaxRowsPerBand = 256;
constexpr int kMinRowsPerBand = 16;
constexpr int kBands = 16;
constexpr double kWarpShare = 95.0;

// False for "" (no system) as for unreadable text.
bool usableSystem(const std::string& wkt, OGRSpatialReference& srs) {
    return zl_gdal::fromWkt(wkt, srs) && zl_gdal::isUsable(srs);
}

// The output file until it is handed over: deleted on every other way out.
class PendingOutput {
public:
    explicit PendingOutput(std::string path) : path_(std::move(path)) {}
    ~PendingOutput() {
        if (!path_.empty()) ZlSystem::DeleteFile(ZlSystem::Utf8ToWide(path_));
    }
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    const std::string& path() const { return path_; }
    std::string release() { return std::exchange(path_, std::string()); }

private:
    std::string path_;
};

// Thrown inside Reproject for the reasons it gives null; never leaves it.
struct ReprojectFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

namespace zl_gdal {

uint32_t compatibility(const std::string& sourceWkt, const std::string& targetWkt) {
    // The answer depends on the two systems alone. WKT holds no NUL, so the key is unambiguous
    // (a missing side and an empty one give the same answer).
    std::string key = sourceWkt;
    key += '\0';
    key += targetWkt;
    static T_SystemCache<uint32_t> pairs;
    return pairs.resolve(key, [&sourceWkt, &targetWkt] {
        using Net = ReprojectionNet;
        zl_gdal::ensureInit();
        zl_gdal::ErrorTrap trap;
        OGRSpatialReference source;
        OGRSpatialReference target;
        if (!usableSystem(sourceWkt, source)) return Net::kSourceUnusable;
        if (!usableSystem(targetWkt, target)) return Net::kTargetUnusable;
        if (zl_gdal::sameSystem(source, target)) return Net::kSameSystem;
        // The operations the reprojection will choose among, listed once for the pair; GDAL's
        // own transformation made here only to be thrown away cost a quad's import as much
        // again (it makes every candidate operation runnable).
        return zl_gdal::hasOperation(sourceWkt, targetWkt) ? uint32_t{0} : Net::kTargetUnusable;
    });
}

ZlGridLayer* reproject(ZlGridLayer* layer, const std::wstring& directory, CoorSys* target,
                       Projection* targetProjection, int method, ZlStopFlag* stop,
                       std::atomic<double>& progress, std::string& lastError,
                       std::exception_ptr& lastFailure) {
    progress = 0.0;
    lastError.clear();
    lastFailure = nullptr;
    ZlStopFlag* const stopFlag = stop;
    const auto stopped = [stopFlag] { return ZlStopRequested(stopFlag); };
    try {
        // The map's own choices, when it makes them, come before the caller's method and the
        // warper's choice of cell size.
        if (target && target->GetResamplingMethod() >= 0) method = target->GetResamplingMethod();
        const double resolutionX = target ? target->GetResolutionX() : 0.0;
        const double resolutionY = target ? target->GetResolutionY() : 0.0;
        const char* algorithm = ReprojectionNet::ResamplingName(method);
        if (!algorithm) {
            throw ReprojectFailure("unknown resampling method " + std::to_string(method));
        }
        auto* store = layer ? dynamic_cast<SpatialAPI*>(layer->getStore()) : nullptr;
        if (!store || !store->layout()) throw ReprojectFailure("the layer has no grid");
        const ZlCogProfile& grid = *store->layout();
        if (!store->complete()) throw ReprojectFailure("the layer's grid is incomplete");
        const std::string sourceWkt = store->recordedCrs();
        if (sourceWkt.empty()) throw ReprojectFailure("the layer has no coordinate system");
        const std::string& targetText = CoorSysWkt(
            ReprojectionNet::CoorSysToU(target), ReprojectionNet::ProjectionToU(targetProjection));
        OGRSpatialReference targetSrs;
        if (!usableSystem(targetText, targetSrs)) {
            throw ReprojectFailure("the target coordinate system is missing or unusable");
        }
        // The one operation the cells move by, named in the file when it shifts the datum.
        const ZlCoordinateOperation operation = ZlCoordinateOperationFor(
            sourceWkt, targetText, grid.geoTransform, grid.width, grid.height);
        if (operation.pipeline.empty()) {
            throw ReprojectFailure("PROJ knows no operation from " + CoorSysDisplayName(sourceWkt) +
                                   " to " + CoorSysDisplayName(targetText));
        }
        if (operation.isBallpark() && !(target && target->GetAllowBallpark())) {
            throw ReprojectFailure(operation.ballparkRefusal());
        }
        if (stopped()) throw ReprojectFailure("stopped");

        zl_gdal::ErrorTrap trap;
        // The source: the store's uncompressed rows when it was kept for reprojection, else its
        // written file (a store the caller did not prepare).
        Dataset source;
        if (const ZlRawGrid* raw = store->reprojectionSource()) {
            source.reset(GDALOpen(
                raw->vrtText(grid.geoTransform, grid.hasNoData, grid.noData, sourceWkt).c_str(),
                GA_ReadOnly));
        } else {
            if (!store->Close()) throw ReprojectFailure("stopped");
            const char* drivers[] = {"GTiff", nullptr};
            source.reset(GDALOpenEx(store->path().c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY,
                                    drivers, nullptr, nullptr));
        }
        if (!source) throw ReprojectFailure("the layer's grid cannot be read: " + trap.text());
        const double noData = grid.hasNoData ? grid.noData : ZlGridRules::kNoData;

        // The warp as gdalwarp runs it with the operation chosen above (-ct), into a virtual
        // dataset read below in bands of rows.
        const std::string targetWkt = zl_gdal::definitionOf(targetSrs);
        std::vector<std::string> more;
        if (resolutionX > 0.0 && resolutionY > 0.0) {
            more = {"-tr", numberText(resolutionX), numberText(resolutionY)};
        }
        more.insert(more.end(),
                    {"-ct", operation.pipeline, "-wm", numberText(kWarpMemoryLimit), "-wo",
                     "NUM_THREADS=" + std::to_string(ZlWorkerPool::configuredThreads())});
        const zl_gdal::WarpOptions options = zl_gdal::newWarpOptions(
            targetWkt, algorithm, grid.hasNoData ? &grid.noData : nullptr, noData, more);
        if (!options) throw ReprojectFailure("the warp cannot start: " + trap.text());
        zl_gdal::WarpPlan plan;
        if (!zl_gdal::planWarp(source.get(), options, plan)) {
            throw ReprojectFailure("no transformation: " + trap.text());
        }
        const int width = plan.width;
        const int height = plan.height;
        const int bandRows =
            std::clamp((height + kBands - 1) / kBands, kMinRowsPerBand, kMaxRowsPerBand);
        if (!zl_gdal::readInBands(plan, bandRows)) {
            throw ReprojectFailure("the warp cannot be planned: " + trap.text());
        }
        ZlCogProfile profile;
        profile.width = static_cast<uint32_t>(width);
        profile.height = static_cast<uint32_t>(height);
        profile.tileWidth = grid.tileWidth;
        profile.tileHeight = grid.tileHeight;
        std::copy(plan.geoTransform, plan.geoTransform + 6, profile.geoTransform);
        profile.hasNoData = true;
        profile.noData = noData;
        profile.computeOverviews = ZlGridRules::carriesPyramid(profile.width, profile.height);
        Dataset warped(GDALOpen(plan.vrt.c_str(), GA_ReadOnly));
        if (!warped) throw ReprojectFailure("the warp cannot be planned: " + trap.text());

        const std::wstring outputPath = ZlSystem::CreateUniqueFile(directory, L"zlr", L".tif");
        if (outputPath.empty()) {
            throw ZlCreateFileException(directory, "cannot make the reprojected grid's file",
                                        errno);
        }
        PendingOutput output(ZlSystem::WideToUtf8(outputPath));
        ZlCogWriter writer(output.path(), profile, zl_geotiff::cogEncoding());
        writer.setCrs(targetWkt);
        ZlGridMetadata metadata = store->metadata();
        metadata.set(ZlCoordinateOperation::kMetadataItem, operation.text());
        writer.setMetadata(metadata);

        // Bands of rows in order: each read warps its band on GDAL's threads while the writer
        // compresses the band before on the worker pool.
        GDALRasterBandH band = GDALGetRasterBand(warped.get(), 1);
        std::vector<float> rows(static_cast<size_t>(width) * bandRows);
        for (int y = 0; y < height; y += bandRows) {
            if (stopped()) throw ReprojectFailure("stopped");
            const int n = std::min(bandRows, height - y);
            if (GDALRasterIO(band, GF_Read, 0, y, width, n, rows.data(), width, n, GDT_Float32, 0,
                             0) != CE_None) {
                throw ReprojectFailure("the warp failed: " + trap.text());
            }
            writer.writeRows(static_cast<uint32_t>(y), static_cast<uint32_t>(n), rows.data());
            const double fraction = static_cast<double>(y + n) / height;
            progress = kWarpShare * fraction;
        }
        if (stopped()) throw ReprojectFailure("stopped");
        if (!writer.finish(profile.computeOverviews, nullptr, stopFlag)) {
            throw ReprojectFailure("stopped");
        }
        const GeoCoorSys* targetGeo = ReprojectionNet::CoorSysToU(target);
        const PrjCoorSys* targetPrj = ReprojectionNet::ProjectionToU(targetProjection);
        ZlWrittenFiles::Record(output.path(), writer, profile.computeOverviews, metadata,
                               CoorSysDisplayName(targetGeo ? *targetGeo : GeoCoorSys(),
                                                  targetPrj ? *targetPrj : PrjCoorSys()));
        ZlGridLayer* reprojected =
            ZlGridLayer::NewLayer(std::make_unique<SpatialAPI>(output.release()).release());
        progress = 100.0;
        return reprojected;
    } catch (const BaseException& e) {
        // The host's own failures (a file that cannot be written) go on as they are.
        lastError = e.what();
        lastFailure = std::current_exception();
    } catch (const std::exception& e) {
        lastError = e.what();
    } catch (...) {
        lastError = "unknown failure";
    }
    if (!lastFailure) {
        lastFailure = std::make_exception_ptr(ZlReprojectionImpossibleException(lastError));
    }
    return nullptr;
}

}  // namespace zl_gdal
