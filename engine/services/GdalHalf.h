// The engine's one port to GDAL and PROJ: what needs them (systems the engine does not know by
// itself, typed target systems, comparing systems, coordinate operations, the GeoKeys of other
// systems, reprojection, the warped members of a mosaic, previews, reading a GeoTIFF back) is
// done by the GDAL half, libZlHostGdal (engine/gdal/), which implements this class once and is
// loaded the first time one of them is needed. A plain import, info, batch without a target and
// a mosaic of one system never load it, so they start without GDAL's and PROJ's hundred
// libraries. Every call goes through the engine's services (Systems.h, Reprojection.h,
// Preview.h, RasterReadBack.h, FileProfile.h and the mosaic), which say what each does.
//
// The library is looked for beside libZlHost (the file holding this code), by the name the
// build gives it, and stays loaded for the life of the process. A library that is missing, is
// not one or is of another build is a ZlHostLibraryException at that first need, naming the
// file and the loader's reason; a later need tries again. Thread-safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/ImportOptions.h"
#include "engine/SystemRecord.h"
#include "engine/crs/CoordinateOperation.h"
#include "engine/services/RasterFileInfo.h"
#include "engine/services/ReprojectionJob.h"

namespace base {
class StopFlag;
}  // namespace base

namespace engine {

class CogEncoding;
class RawGrid;

// A grid on the ground as the half reads it: its cells, where they lie and in which system.
struct PlacedGrid {
    const RawGrid* cells = nullptr;
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    std::string system;  // its definition
};

// What a member's warp tells while it runs (GdalHalf::warpOnto): the rows written, and the
// rows of the strip under way done (a fraction of them); false ends the warp.
using WarpWatch = std::function<bool(uint32_t rowsWritten, double rowsUnderWay)>;

class GdalHalf {
public:
    // The version of this interface; the library is refused unless it was built with it.
    static constexpr unsigned kVersion = 5;

    // The half, loading the library on the first call.
    static const GdalHalf& get();

    virtual ~GdalHalf() = default;

    // Systems, as Systems.h describes them, for what the engine does not know by itself.
    virtual bool readClause(const std::string& clause, SystemRecord& geo,
                            SystemRecord& prj) const = 0;
    virtual bool readGeographic(const std::string& definition, SystemRecord& out) const = 0;
    virtual bool readProjected(const std::string& definition, SystemRecord& out) const = 0;
    virtual TargetSystem readTarget(const std::string& text) const = 0;
    virtual std::string displayName(const std::string& definition) const = 0;
    // The WKT2 of the registry's system of that code ("" when there is none); the text lives
    // as long as the process.
    virtual const std::string& registryWkt(int code) const = 0;
    virtual uint32_t compareSystems(const std::string& source, const std::string& target) const = 0;
    // Whether a definition can be read as a system; whether two definitions are the same
    // system, names and axis order aside (false when either cannot be read).
    virtual bool readableSystem(const std::string& definition) const = 0;
    virtual bool sameSystem(const std::string& a, const std::string& b) const = 0;
    // The canonical definition of a usable system given as text ("EPSG:n" or WKT2); "" when it
    // cannot be read or PROJ cannot use it.
    virtual std::string usableDefinition(const std::string& text) const = 0;
    virtual CoordinateOperation coordinateOperation(const std::string& sourceWkt,
                                                    const std::string& targetWkt,
                                                    const double geoTransform[6], uint32_t width,
                                                    uint32_t height) const = 0;
    // The GeoKeys of systems the engine does not know (GDAL's own writer's).
    virtual const CogEncoding& cogEncoding() const = 0;

    // Grids.
    virtual std::string reproject(const ReprojectionJob& job, base::StopFlag* stop,
                                  std::atomic<double>& progress) const = 0;
    // The footprint (west, south, east, north) of a grid warped into target by the operation
    // pipeline, and the cell size GDAL's warper suggests there. Throws std::runtime_error
    // saying why it cannot (naming the target as targetName).
    virtual void warpedFootprint(const PlacedGrid& grid, const std::string& target,
                                 const std::string& targetName, const std::string& pipeline,
                                 double footprint[4], double& cellSize) const = 0;
    // The grid warped, as gdalwarp warps it, onto the window of out's size whose outer corner is
    // (west, north) with cells of cellX x cellY in target, by the operation pipeline, void
    // where no cell falls (noData); out is written in strips of whole rows of the warp's blocks.
    // Between the strips, and within each through GDAL's progress callback, watch is told the
    // rows written so far and the rows of the strip under way done, and ends the warp when it
    // gives false: false then, out incomplete. Throws std::runtime_error saying why it cannot
    // (naming the target as targetName), or out's ZlWriteFileException.
    virtual bool warpOnto(const PlacedGrid& grid, const std::string& target,
                          const std::string& targetName, const std::string& pipeline,
                          Resampling resampling, double west, double north, double cellX,
                          double cellY, float noData, RawGrid& out,
                          const WarpWatch& watch) const = 0;
    virtual bool writePreview(const std::string& geotiff, const std::string& path, uint32_t maxSide,
                              uint32_t* width, uint32_t* height,
                              const std::atomic<bool>* stop) const = 0;
    virtual bool readRasterFileInfo(const std::wstring& path, RasterFileInfo& out) const = 0;
};

// The library's one entry point, an extern "C" function of this name and type: its half when
// it was built with version, else null.
using GdalHalfEntry = const GdalHalf* (*)(unsigned version);
constexpr const char* kGdalHalfEntry = "engine_gdal_half";

}  // namespace engine
