// The GDAL half's reprojection (engine::Reproject): a grid warped into another system, band by
// band, into a new COG in the file profile.
#include <gdal_utils.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/FileSystem.h"
#include "base/StopFlag.h"
#include "base/ZlCreateFileException.h"
#include "engine/cog/CogWriter.h"
#include "engine/cog/WorkerPool.h"
#include "engine/crs/CoordinateOperation.h"
#include "engine/crs/SystemCache.h"
#include "engine/gdal/Gdal.h"
#include "engine/gdal/GdalHalfImp.h"
#include "engine/grid/RawGrid.h"
#include "engine/services/FileProfile.h"
#include "engine/services/Reprojection.h"
#include "engine/services/Systems.h"
#include "engine/services/WrittenFiles.h"

namespace engine {

namespace {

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
    return fromWkt(wkt, srs) && isUsable(srs);
}

// The output file until it is handed over: deleted on every other way out.
class PendingOutput {
public:
    explicit PendingOutput(std::string path) : path_(std::move(path)) {}
    ~PendingOutput() {
        if (!path_.empty()) base::FileSystem::current().remove(path_);
    }
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    const std::string& path() const { return path_; }
    std::string release() { return std::exchange(path_, std::string()); }

private:
    std::string path_;
};

}  // namespace

uint32_t GdalHalfImp::compareSystems(const std::string& sourceWkt,
                                     const std::string& targetWkt) const {
    // The answer depends on the two systems alone. WKT holds no NUL, so the key is unambiguous
    // (a missing side and an empty one give the same answer).
    std::string key = sourceWkt;
    key += '\0';
    key += targetWkt;
    static SystemCacheOf<uint32_t> pairs;
    return pairs.resolve(key, [&sourceWkt, &targetWkt] {
        ensureInit();
        GdalErrorTrap trap;
        OGRSpatialReference source;
        OGRSpatialReference target;
        if (!usableSystem(sourceWkt, source)) return uint32_t{kSourceUnusable};
        if (!usableSystem(targetWkt, target)) return uint32_t{kTargetUnusable};
        if (engine::sameSystem(source, target)) return uint32_t{kSameSystem};
        // The operations the reprojection will choose among, listed once for the pair; GDAL's
        // own transformation made here only to be thrown away cost a quad's import as much
        // again (it makes every candidate operation runnable).
        return hasOperation(sourceWkt, targetWkt) ? uint32_t{0} : uint32_t{kTargetUnusable};
    });
}

std::string GdalHalfImp::reproject(const ReprojectionJob& job, base::StopFlag* stop,
                                   std::atomic<double>& progress) const {
    progress = 0.0;
    const auto stopped = [stop] { return base::StopRequested(stop); };
    ensureInit();
    OGRSpatialReference targetSrs;
    if (!usableSystem(job.target, targetSrs)) {
        throw std::runtime_error("the target coordinate system is missing or unusable");
    }
    // The one operation the cells move by, named in the file when it shifts the datum.
    const CoordinateOperation operation =
        CoordinateOperationFor(job.system, job.target, job.geoTransform, job.width, job.height);
    if (operation.pipeline.empty()) {
        throw std::runtime_error("PROJ knows no operation from " + SystemDisplayName(job.system) +
                                 " to " + SystemDisplayName(job.target));
    }
    RequireKnownAccuracy(operation, job.warp.allowBallpark);
    if (stopped()) throw std::runtime_error("stopped");

    GdalErrorTrap trap;
    // The source: its uncompressed rows, or its written file.
    GdalDataset source;
    if (job.cells) {
        source.reset(GDALOpen(
            rawGridVrt(*job.cells, job.geoTransform, job.hasNoData, job.noData, job.system).c_str(),
            GA_ReadOnly));
    } else {
        const char* drivers[] = {"GTiff", nullptr};
        source.reset(GDALOpenEx(job.file.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers,
                                nullptr, nullptr));
    }
    if (!source) throw std::runtime_error("the layer's grid cannot be read: " + trap.text());
    // The source's voids stay void; without any, the encoding's value marks the cells the
    // source does not reach.
    const double noData = job.hasNoData ? job.noData : job.encoding.noData;

    // The warp as gdalwarp runs it with the operation chosen above (-ct), into a virtual
    // dataset read below in bands of rows.
    const std::string targetWkt = definitionOf(targetSrs);
    std::vector<std::string> more;
    if (job.grid.hasResolution()) {
        more = {"-tr", numberText(job.grid.resolutionX), numberText(job.grid.resolutionY)};
    }
    more.insert(more.end(), {"-ct", operation.pipeline, "-wm", numberText(kWarpMemoryLimit), "-wo",
                             "NUM_THREADS=" + std::to_string(WorkerPool::configuredThreads())});
    const WarpOptions options = newWarpOptions(targetWkt, GdalResamplingName(job.warp.resampling),
                                               job.hasNoData ? &job.noData : nullptr, noData, more);
    if (!options) throw std::runtime_error("the warp cannot start: " + trap.text());
    WarpPlan plan;
    if (!planWarp(source.get(), options, plan)) {
        throw std::runtime_error("no transformation: " + trap.text());
    }
    const int width = plan.width;
    const int height = plan.height;
    const int bandRows =
        std::clamp((height + kBands - 1) / kBands, kMinRowsPerBand, kMaxRowsPerBand);
    if (!readInBands(plan, bandRows)) {
        throw std::runtime_error("the warp cannot be planned: " + trap.text());
    }
    CogProfile profile = FileProfile(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                     plan.geoTransform, job.encoding);
    profile.noData = noData;
    if (job.tileWidth && job.tileHeight) {
        profile.tileWidth = job.tileWidth;
        profile.tileHeight = job.tileHeight;
    }
    GdalDataset warped(GDALOpen(plan.vrt.c_str(), GA_ReadOnly));
    if (!warped) throw std::runtime_error("the warp cannot be planned: " + trap.text());

    const std::string made = base::MakeUniqueFile(job.directory, "zlr", ".tif");
    if (made.empty()) {
        throw ZlCreateFileException(job.directory, "cannot make the reprojected grid's file",
                                    errno);
    }
    PendingOutput output(made);
    CogWriter writer(output.path(), profile, FileEncoding());
    writer.setCrs(targetWkt);
    GridMetadata metadata = job.metadata;
    metadata.set(CoordinateOperation::kMetadataItem, operation.text());
    writer.setMetadata(metadata);

    // Bands of rows in order: each read warps its band on GDAL's threads while the writer
    // compresses the band before on the worker pool.
    GDALRasterBandH band = GDALGetRasterBand(warped.get(), 1);
    std::vector<float> rows(static_cast<size_t>(width) * bandRows);
    for (int y = 0; y < height; y += bandRows) {
        if (stopped()) throw std::runtime_error("stopped");
        const int n = std::min(bandRows, height - y);
        if (GDALRasterIO(band, GF_Read, 0, y, width, n, rows.data(), width, n, GDT_Float32, 0, 0) !=
            CE_None) {
            throw std::runtime_error("the warp failed: " + trap.text());
        }
        writer.writeRows(static_cast<uint32_t>(y), static_cast<uint32_t>(n), rows.data());
        const double fraction = static_cast<double>(y + n) / height;
        progress = kWarpShare * fraction;
    }
    if (stopped()) throw std::runtime_error("stopped");
    if (!writer.finish(profile.computeOverviews, nullptr, stop)) {
        throw std::runtime_error("stopped");
    }
    WrittenFiles::Record(output.path(), writer, profile.computeOverviews, metadata, job.targetName);
    return output.release();
}

}  // namespace engine
