// The GDAL half's part of a mosaic (engine::Mosaic): a member's footprint in the mosaic's
// system, and the member warped onto its window of the mosaic's lattice.
#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdal_utils.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/ZlReprojectionImpossibleException.h"
#include "engine/gdal/Gdal.h"
#include "engine/gdal/GdalHalfImp.h"
#include "engine/grid/RawGrid.h"
#include "engine/services/Reprojection.h"

namespace engine {

namespace {

// The grid's cells read by GDAL as a raw VRT band, its voids noData (none when null).
std::string gridVrt(const PlacedGrid& grid, const double* noData) {
    return rawGridVrt(*grid.cells, grid.geoTransform, noData != nullptr, noData ? *noData : 0.0,
                      grid.system);
}

// A virtual file of its own under /vsimem for the text, removed with the object.
std::string uniqueVirtualPath() {
    static std::atomic<unsigned long> next{0};
    return "/vsimem/zlmosaic-" + std::to_string(next++) + "/member.vrt";
}

}  // namespace

void GdalHalfImp::warpedFootprint(const PlacedGrid& grid, const std::string& target,
                                  const std::string& targetName, const std::string& pipeline,
                                  double footprint[4], double& cellSize) const {
    ensureInit();
    GdalErrorTrap trap;
    // Where the cells lie, not what they hold, gives the footprint.
    GdalDataset source(GDALOpen(gridVrt(grid, nullptr).c_str(), GA_ReadOnly));
    if (!source) throw std::runtime_error("its grid cannot be read: " + trap.text());
    CPLStringList transformerOptions;
    transformerOptions.SetNameValue("DST_SRS", target.c_str());
    transformerOptions.SetNameValue("COORDINATE_OPERATION", pipeline.c_str());
    void* transformer = GDALCreateGenImgProjTransformer2(static_cast<GDALDatasetH>(source.get()),
                                                         nullptr, transformerOptions.List());
    if (!transformer) {
        throw std::runtime_error("no transformation into " + targetName + ": " + trap.text());
    }
    double gt[6];
    int columns = 0;
    int rows = 0;
    const CPLErr err =
        GDALSuggestedWarpOutput2(static_cast<GDALDatasetH>(source.get()), GDALGenImgProjTransform,
                                 transformer, gt, &columns, &rows, footprint, 0);
    GDALDestroyGenImgProjTransformer(transformer);
    if (err != CE_None || columns < 1 || rows < 1) {
        throw std::runtime_error("it cannot be mapped into " + targetName + ": " + trap.text());
    }
    cellSize = gt[1];
}

void GdalHalfImp::warpOnto(const PlacedGrid& grid, const std::string& target,
                           const std::string& targetName, const std::string& pipeline,
                           Resampling resampling, double west, double north, double cellX,
                           double cellY, float noData, RawGrid& out) const {
    ensureInit();
    GdalErrorTrap trap;
    const double voids = noData;
    // The member warped onto its window of the lattice, as gdalwarp would; the planned warp
    // reads the member through a file of its own.
    const VirtualFile source(uniqueVirtualPath(), gridVrt(grid, &voids));
    if (!source.made()) throw std::runtime_error("cannot make the virtual file " + source.path());
    if (!source.written()) {
        throw std::runtime_error("cannot write the virtual file " + source.path());
    }
    GdalDataset member(GDALOpen(source.path().c_str(), GA_ReadOnly));
    if (!member) throw std::runtime_error("its grid cannot be read: " + trap.text());
    const uint32_t columns = out.width();
    const uint32_t rows = out.height();
    const WarpOptions options =
        newWarpOptions(target, GdalResamplingName(resampling), &voids, voids,
                       {"-te", numberText(west), numberText(north - rows * cellY),
                        numberText(west + columns * cellX), numberText(north), "-ts",
                        std::to_string(columns), std::to_string(rows), "-ct", pipeline});
    if (!options) throw std::runtime_error("its warp cannot start: " + trap.text());
    WarpPlan plan;
    if (!planWarp(member.get(), options, plan)) {
        throw std::runtime_error("no transformation into " + targetName + ": " + trap.text());
    }
    // The warped dataset warps its blocks as they are read: read whole, once, the member's
    // cells are those the mosaic's bands would have read from it.
    GdalDataset dataset(GDALOpen(plan.vrt.c_str(), GA_ReadOnly));
    if (!dataset) {
        throw std::runtime_error("no transformation into " + targetName + ": " + trap.text());
    }
    std::vector<float> cells(size_t{columns} * rows);
    if (GDALRasterIO(GDALGetRasterBand(static_cast<GDALDatasetH>(dataset.get()), 1), GF_Read, 0, 0,
                     static_cast<int>(columns), static_cast<int>(rows), cells.data(),
                     static_cast<int>(columns), static_cast<int>(rows), GDT_Float32, 0,
                     0) != CE_None) {
        throw ZlReprojectionImpossibleException("the mosaic's rows cannot be read: " + trap.text());
    }
    out.writeRows(0, rows, cells.data());
}

}  // namespace engine
