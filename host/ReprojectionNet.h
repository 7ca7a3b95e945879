// The host's reprojection tool: compares coordinate systems and warps a grid layer into
// another system with GDAL, through the host's GDAL half (ZlGdalServices), loaded the first
// time either is needed. A system the host knows, compared with itself, needs no GDAL. When
// the GDAL half cannot be loaded, Compatibility throws its ZlHostLibraryException and
// Reproject gives null with that reason.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

class CoorSys;
class GeoCoorSys;
class PrjCoorSys;
class Projection;
class ZlGridLayer;
class ZlStopFlag;

class ReprojectionNet {
public:
    // Flags of Compatibility. 0 alone: the systems differ and a transformation exists, so the
    // data is to be reprojected.
    static constexpr uint32_t kSameSystem = 1;      // equivalent systems: no reprojection
    static constexpr uint32_t kSourceUnusable = 2;  // source missing or not readable
    static constexpr uint32_t kTargetUnusable = 4;  // target missing or not readable, or no
                                                    // transformation from source to target
    // Resampling methods of Reproject.
    static constexpr int kNearest = 0;
    static constexpr int kBilinear = 1;
    static constexpr int kCubic = 2;
    static constexpr int kCubicSpline = 3;
    static constexpr int kLanczos = 4;
    static constexpr int kAverage = 5;

    // GDAL's name of a resampling method ("near", "bilinear", ...); null for an unknown one.
    static const char* ResamplingName(int method);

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

    // Warps the grid of layer, which must carry a coordinate system, into the target system
    // (targetProjection when set, otherwise target) with the resampling method (kNearest ..
    // kAverage; kBilinear is what the import passes; the target's own resampling method and
    // cell size, when CoorSys sets them, take precedence) through GDAL's warper on the worker
    // pool's number of threads, by exactly the coordinate operation PROJ chooses for the grid
    // (ZlCoordinateOperationFor), and writes it in the store's profile as a new cloud-optimised
    // GeoTIFF in directory, named "zlr" + six random characters + ".tif": the same tile size and
    // no-data value (-99999 when the source has none), the source's metadata with
    // COORDINATE_OPERATION naming the datum shift when the datum changes, the statistics of its
    // own cells, and an overview pyramid when it is wider or taller than 400 cells. Cells
    // without source data are no-data; the cells are resampled from the source's full
    // resolution, never from an overview. A datum shift of unknown accuracy (a ballpark) is
    // refused unless the target allows it (CoorSys::SetAllowBallpark). The source is read where the
    // store keeps it: its uncompressed rows when it was prepared for reprojection, otherwise its
    // file, which is written first (SpatialAPI::Close). The output is written in bands of rows as
    // they are warped, never held whole. Returns the new layer, owned by the caller
    // (ZlLayer::ReleaseLayer), or null when the warp fails or *stop (polled throughout, when
    // stop is set) turns true; the output file is then deleted. lastError() and lastFailure()
    // say why it gave null.
    ZlGridLayer* Reproject(ZlGridLayer* layer, const std::wstring& directory, CoorSys* target,
                           Projection* targetProjection, int method, ZlStopFlag*& stop);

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
    std::atomic<double> progress_{0.0};
    std::string lastError_;
    std::exception_ptr lastFailure_;
};
