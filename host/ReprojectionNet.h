// The host's reprojection tool: compares coordinate systems and warps a grid layer into
// another system, through the engine (engine::CompareSystems, engine::Reproject), whose GDAL
// half is loaded the first time either is needed. A system the engine knows, compared with
// itself, needs no GDAL. When the GDAL half cannot be loaded, Compatibility throws its
// ZlHostLibraryException and Reproject gives null with that reason.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

#include "engine/ImportOptions.h"
#include "engine/services/Systems.h"

class CoorSys;
class GeoCoorSys;
class PrjCoorSys;
class Projection;
class ZlGridLayer;
namespace base {
class StopFlag;
}  // namespace base

class ReprojectionNet {
public:
    // Flags of Compatibility. 0 alone: the systems differ and a transformation exists, so the
    // data is to be reprojected.
    static constexpr uint32_t kSameSystem = engine::kSameSystem;  // equivalent: no reprojection
    static constexpr uint32_t kSourceUnusable = engine::kSourceUnusable;  // missing, unreadable
    static constexpr uint32_t kTargetUnusable = engine::kTargetUnusable;  // missing, unreadable,
                                                                          // or not reachable
    // Resampling methods of Reproject: engine::Resampling's, in its order.
    static constexpr int kNearest = static_cast<int>(engine::Resampling::Nearest);
    static constexpr int kBilinear = static_cast<int>(engine::Resampling::Bilinear);
    static constexpr int kCubic = static_cast<int>(engine::Resampling::Cubic);
    static constexpr int kCubicSpline = static_cast<int>(engine::Resampling::CubicSpline);
    static constexpr int kLanczos = static_cast<int>(engine::Resampling::Lanczos);
    static constexpr int kAverage = static_cast<int>(engine::Resampling::Average);

    ReprojectionNet();
    ~ReprojectionNet();
    ReprojectionNet(const ReprojectionNet&) = delete;
    ReprojectionNet& operator=(const ReprojectionNet&) = delete;

    // The records behind a handle, owned by the handle (never freed by the caller); null for
    // a null handle.
    static GeoCoorSys* CoorSysToU(CoorSys* coorSys);
    static PrjCoorSys* ProjectionToU(Projection* projection);

    // Each side's system is its projection when that is set and not empty, otherwise its
    // geographic system. Returns kSourceUnusable when the source is unusable (also when the
    // target is too: exactly one of the two flags is ever set), else kTargetUnusable when the
    // target is unusable or no transformation links them, else kSameSystem when they are
    // equivalent (names and axis order aside), else 0. Each pair of systems is compared once
    // per process; later calls with it copy the answer.
    static uint32_t Compatibility(const GeoCoorSys* sourceGeo, const PrjCoorSys* sourcePrj,
                                  const GeoCoorSys* targetGeo, const PrjCoorSys* targetPrj);

    // Host addition: the cell size, the warp's choices but its resampling (Reproject's method)
    // and the encoding of the output, as the import's options give them; the defaults
    // otherwise.
    void SetOptions(const engine::ImportOptions& options) { options_ = options; }

    // Warps the grid of layer, which must carry a coordinate system, into the target system
    // (targetProjection when set, otherwise target) with the resampling method (kNearest ..
    // kAverage; the import passes its options' method, kBilinear by default) as
    // engine::Reproject does: GDAL's warper, by exactly the coordinate operation PROJ chooses
    // for the grid, into a new cloud-optimised GeoTIFF in directory, named "zlr" + six random
    // characters + ".tif", in the file profile with the options' encoding, the source's tiles
    // and its metadata (COORDINATE_OPERATION naming the datum shift when the datum changes). The
    // source's no-data value is kept (the encoding's when it has none). A datum shift of
    // unknown accuracy (a ballpark) is refused unless the options allow it. The source is read
    // where the store keeps it: its uncompressed rows when it was prepared for reprojection,
    // otherwise its file, which is written first (SpatialAPI::Close). Returns the new layer,
    // owned by the caller (ZlLayer::ReleaseLayer), or null when the warp fails or *stop
    // (polled throughout, when stop is set) turns true; the output file is then deleted.
    // lastError() and lastFailure() say why it gave null.
    ZlGridLayer* Reproject(ZlGridLayer* layer, const std::wstring& directory, CoorSys* target,
                           Projection* targetProjection, int method, base::StopFlag*& stop);

    // 0 to 100 while Reproject runs, 100 after a success; safe from any thread at any time.
    double GetReprojectionProgress() const { return progress_.load(); }
    // Why the last Reproject gave null; "" after a success.
    const std::string& lastError() const { return lastError_; }
    // The same as the host's exception: the failure itself where it was one (a
    // ZlWriteFileException or ZlCreateFileException for a full disk, with the file and the
    // system's error), else a ZlReprojectionImpossibleException with lastError(); null after a
    // success.
    const std::exception_ptr& lastFailure() const { return lastFailure_; }

private:
    engine::ImportOptions options_;
    std::atomic<double> progress_{0.0};
    std::string lastError_;
    std::exception_ptr lastFailure_;
};
