#include "host/ReprojectionNet.h"

#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdalwarper.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "host/CoorSys.h"
#include "host/GeoCoorSys.h"
#include "host/PrjCoorSys.h"
#include "host/Projection.h"
#include "host/SpatialAPI.h"
#include "host/ZlGdal.h"
#include "host/ZlGeoTiffStore.h"
#include "host/ZlGridLayer.h"
#include "host/ZlSystem.h"
#include "host/ZlSystemCache.h"
#include "host/ZlTestSeams.h"

namespace {

constexpr double kDefaultNoData = -99999.0;
constexpr double kWarpMemoryLimit = 64.0 * 1024 * 1024;
// Largest error of the interpolated transformation, in output cells (gdalwarp's default).
constexpr double kApproxError = 0.125;

// The system one side stands for: the projection when set, otherwise the geographic system.
const std::string* sideWkt(const GeoCoorSys* geo, const PrjCoorSys* prj) {
    if (prj && !prj->IsEmpty()) return &prj->GetWkt();
    if (geo && !geo->IsEmpty()) return &geo->GetWkt();
    return nullptr;
}

bool usableSystem(const std::string* wkt, OGRSpatialReference& srs) {
    return wkt && zl_gdal::fromWkt(*wkt, srs) && zl_gdal::isUsable(srs);
}

bool resampling(int method, GDALResampleAlg& alg) {
    switch (method) {
        case ReprojectionNet::kNearest:
            alg = GRA_NearestNeighbour;
            return true;
        case ReprojectionNet::kBilinear:
            alg = GRA_Bilinear;
            return true;
        case ReprojectionNet::kCubic:
            alg = GRA_Cubic;
            return true;
        case ReprojectionNet::kCubicSpline:
            alg = GRA_CubicSpline;
            return true;
        case ReprojectionNet::kLanczos:
            alg = GRA_Lanczos;
            return true;
        case ReprojectionNet::kAverage:
            alg = GRA_Average;
            return true;
        default:
            return false;
    }
}

struct TransformerDeleter {
    void operator()(void* transformer) const {
        if (transformer) GDALDestroyTransformer(transformer);
    }
};
using Transformer = std::unique_ptr<void, TransformerDeleter>;

struct WarpOptionsDeleter {
    void operator()(GDALWarpOptions* options) const { GDALDestroyWarpOptions(options); }
};

// The output file until it is handed over: deleted on every other way out.
class PendingOutput {
public:
    explicit PendingOutput(std::string path)
        : path_(path), store_(std::make_unique<ZlGeoTiffStore>(std::move(path))) {}
    ~PendingOutput() {
        if (!store_) return;
        store_.reset();
        ZlSystem::DeleteFile(ZlSystem::Utf8ToWide(path_));
    }
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    ZlGeoTiffStore& store() { return *store_; }
    std::unique_ptr<ZlGeoTiffStore> release() { return std::move(store_); }

private:
    std::string path_;
    std::unique_ptr<ZlGeoTiffStore> store_;
};

// Thrown inside Reproject for the reasons it gives null; never leaves it.
struct ReprojectFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

ReprojectionNet::ReprojectionNet() {
    zl_gdal::ensureInit();
}

ReprojectionNet::~ReprojectionNet() = default;

GeoCoorSys* ReprojectionNet::CoorSysToU(CoorSys* coorSys) {
    return coorSys ? coorSys->GetGeoCoorSysPtr() : nullptr;
}

PrjCoorSys* ReprojectionNet::ProjectionToU(Projection* projection) {
    return projection ? projection->GetPrjCoorSysPtr() : nullptr;
}

uint32_t ReprojectionNet::Compatibility(const GeoCoorSys* sourceGeo, const PrjCoorSys* sourcePrj,
                                        const GeoCoorSys* targetGeo, const PrjCoorSys* targetPrj) {
    const std::string* sourceWkt = sideWkt(sourceGeo, sourcePrj);
    const std::string* targetWkt = sideWkt(targetGeo, targetPrj);
    // The answer depends on the two systems alone. WKT holds no NUL, so the key is unambiguous
    // (a missing side and an empty one give the same answer).
    std::string key = sourceWkt ? *sourceWkt : std::string();
    key += '\0';
    if (targetWkt) key += *targetWkt;
    static T_SystemCache<uint32_t> pairs;
    return pairs.resolve(key, [sourceWkt, targetWkt] {
        zl_gdal::ensureInit();
        zl_gdal::ErrorTrap trap;
        OGRSpatialReference source;
        OGRSpatialReference target;
        if (!usableSystem(sourceWkt, source)) return kSourceUnusable;
        if (!usableSystem(targetWkt, target)) return kTargetUnusable;
        const char* criteria[] = {"CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS",
                                  "IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", nullptr};
        if (source.IsSame(&target, criteria)) return kSameSystem;
        std::unique_ptr<OGRCoordinateTransformation> transformation(
            OGRCreateCoordinateTransformation(&source, &target));
        return transformation ? uint32_t{0} : kTargetUnusable;
    });
}

ZlGridLayer* ReprojectionNet::Reproject(ZlGridLayer* layer, const std::wstring& directory,
                                        CoorSys* target, Projection* targetProjection, int method,
                                        std::atomic<bool>*& stop) {
    progress_ = 0.0;
    lastError_.clear();
    std::atomic<bool>* const stopFlag = stop;
    try {
        if (ZlTestSeams::reprojectFails_()) throw ReprojectFailure("switched off for a test");
        GDALResampleAlg algorithm = GRA_Bilinear;
        if (!resampling(method, algorithm)) {
            throw ReprojectFailure("unknown resampling method " + std::to_string(method));
        }
        ZlGeoTiffStore* source =
            layer && layer->getStore() ? layer->getStore()->geoTiffStore() : nullptr;
        if (!source || !source->isOpen()) throw ReprojectFailure("the layer has no grid");
        const std::string* targetText =
            sideWkt(CoorSysToU(target), ProjectionToU(targetProjection));
        OGRSpatialReference targetSrs;
        if (!usableSystem(targetText, targetSrs)) {
            throw ReprojectFailure("the target coordinate system is missing or unusable");
        }
        source->flush();
        const auto sourceDs = static_cast<GDALDatasetH>(source->dataset());
        if (!GDALGetSpatialRef(sourceDs)) {
            throw ReprojectFailure("the layer has no coordinate system");
        }
        if (stopFlag && stopFlag->load()) throw ReprojectFailure("stopped");

        zl_gdal::ErrorTrap trap;
        // The datum shift: GDAL gives PROJ the grid's extent as area of interest and PROJ takes
        // its best-ranked operation that runs with the grids installed. Without the NADCON grid,
        // NAD27 to NAD83 goes through WGS 84 (Helmert shifts of 7 to 24 m accuracy). Only between
        // datums PROJ knows no operation for does it fall back to a ballpark, which keeps
        // latitude and longitude as they are: the shift is then unknown.
        const std::string targetWkt = zl_gdal::toWkt(targetSrs);
        char** transformerOptions = CSLSetNameValue(nullptr, "DST_SRS", targetWkt.c_str());
        Transformer suggest(
            GDALCreateGenImgProjTransformer2(sourceDs, nullptr, transformerOptions));
        CSLDestroy(transformerOptions);
        if (!suggest) throw ReprojectFailure("no transformation: " + trap.text());

        ZlGeoTiffStore::Layout layout;
        int width = 0;
        int height = 0;
        double extent[4] = {};
        if (GDALSuggestedWarpOutput2(sourceDs, GDALGenImgProjTransform, suggest.get(),
                                     layout.geoTransform, &width, &height, extent, 0) != CE_None ||
            width < 1 || height < 1) {
            throw ReprojectFailure("the grid cannot be mapped into the target: " + trap.text());
        }
        suggest.reset();
        layout.width = static_cast<uint32_t>(width);
        layout.height = static_cast<uint32_t>(height);
        layout.tileWidth = source->layout().tileWidth;
        layout.tileHeight = source->layout().tileHeight;
        GDALRasterBandH sourceBand = GDALGetRasterBand(sourceDs, 1);
        int hasNoData = FALSE;
        const double sourceNoData = GDALGetRasterNoDataValue(sourceBand, &hasNoData);
        layout.hasNoData = true;
        layout.noData = hasNoData ? sourceNoData : kDefaultNoData;

        const std::wstring outputPath = ZlSystem::CreateUniqueFile(directory, L"zlr", L".tif");
        if (outputPath.empty()) {
            throw ReprojectFailure("cannot create a file in " + ZlSystem::WideToUtf8(directory));
        }
        PendingOutput output(ZlSystem::WideToUtf8(outputPath));
        output.store().create(layout, std::string());
        output.store().setCrs(targetWkt);
        const auto outputDs = static_cast<GDALDatasetH>(output.store().dataset());

        Transformer exact(GDALCreateGenImgProjTransformer2(sourceDs, outputDs, nullptr));
        if (!exact) throw ReprojectFailure("no transformation: " + trap.text());
        Transformer approx(
            GDALCreateApproxTransformer(GDALGenImgProjTransform, exact.get(), kApproxError));
        if (!approx) throw ReprojectFailure("no transformation: " + trap.text());
        GDALApproxTransformerOwnsSubtransformer(approx.get(), TRUE);
        exact.release();

        zl_gdal::ProgressRelay state{100.0, &progress_, stopFlag};
        std::unique_ptr<GDALWarpOptions, WarpOptionsDeleter> options(GDALCreateWarpOptions());
        options->hSrcDS = sourceDs;
        options->hDstDS = outputDs;
        options->nBandCount = 1;
        options->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
        options->panSrcBands[0] = 1;
        options->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
        options->panDstBands[0] = 1;
        options->eResampleAlg = algorithm;
        options->eWorkingDataType = GDT_Float32;
        options->dfWarpMemoryLimit = kWarpMemoryLimit;
        if (hasNoData) {
            options->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
            options->padfSrcNoDataReal[0] = sourceNoData;
        }
        options->padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
        options->padfDstNoDataReal[0] = layout.noData;
        options->papszWarpOptions =
            CSLSetNameValue(options->papszWarpOptions, "INIT_DEST", "NO_DATA");
        options->papszWarpOptions =
            CSLSetNameValue(options->papszWarpOptions, "UNIFIED_SRC_NODATA", "YES");
        options->pfnProgress = zl_gdal::relayProgress;
        options->pProgressArg = &state;
        options->pfnTransformer = GDALApproxTransform;
        options->pTransformerArg = approx.get();

        GDALWarpOperation operation;
        if (operation.Initialize(options.get()) != CE_None) {
            throw ReprojectFailure("the warp cannot start: " + trap.text());
        }
        const CPLErr result = operation.ChunkAndWarpImage(0, 0, width, height);
        if (state.stopped) throw ReprojectFailure("stopped");
        if (result != CE_None || trap.failed()) {
            throw ReprojectFailure("the warp failed: " + trap.text());
        }
        output.store().flush();

        auto store = std::make_unique<SpatialAPI>(output.release());
        ZlGridLayer* reprojected = ZlGridLayer::NewLayer(store.release());
        progress_ = 100.0;
        return reprojected;
    } catch (const std::exception& e) {
        lastError_ = e.what();
    } catch (...) {
        lastError_ = "unknown failure";
    }
    return nullptr;
}
