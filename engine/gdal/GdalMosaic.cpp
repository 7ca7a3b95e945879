// The GDAL half's part of a mosaic (engine::Mosaic): a member's footprint in the mosaic's
// system, and the member warped onto its window of the mosaic's lattice.
#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdal_utils.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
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

bool GdalHalfImp::warpOnto(const PlacedGrid& grid, const std::string& target,
                           const std::string& targetName, const std::string& pipeline,
                           Resampling resampling, double west, double north, double cellX,
                           double cellY, float noData, RawGrid& out, const WarpWatch& watch) const {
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
    // The warped dataset warps its blocks as they are read: read once, in strips of whole rows
    // of its blocks, the member's cells are those the mosaic's bands would have read from it.
    GdalDataset dataset(GDALOpen(plan.vrt.c_str(), GA_ReadOnly));
    if (!dataset) {
        throw std::runtime_error("no transformation into " + targetName + ": " + trap.text());
    }
    GDALRasterBandH band = GDALGetRasterBand(static_cast<GDALDatasetH>(dataset.get()), 1);
    int blockWidth = 0;
    int blockHeight = 0;
    GDALGetBlockSize(band, &blockWidth, &blockHeight);
    const int width = static_cast<int>(columns);
    const int height = static_cast<int>(rows);
    // Strips of whole rows of blocks, of about kStripCells cells.
    constexpr int64_t kStripCells = int64_t{4} << 20;
    const int unit = std::max(blockHeight, 1);
    const int strip = static_cast<int>(std::clamp<int64_t>(
        kStripCells / std::max(width, 1) / unit * unit, unit, std::max(height, unit)));
    std::vector<float> cells(static_cast<size_t>(width) * static_cast<size_t>(strip));
    // What GDAL's progress callback of one strip sees: the rows written before it and its own.
    struct Watch {
        const WarpWatch* watch;
        uint32_t written;
        int count;
    } seen{&watch, 0, 0};
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.pfnProgress = [](double complete, const char*, void* data) -> int {
        const Watch& w = *static_cast<Watch*>(data);
        return (*w.watch)(w.written, complete * w.count) ? TRUE : FALSE;
    };
    extra.pProgressData = &seen;
    for (int row = 0; row < height; row += strip) {
        seen.written = static_cast<uint32_t>(row);
        if (!watch(seen.written, 0.0)) return false;
        seen.count = std::min(strip, height - row);
        if (GDALRasterIOEx(band, GF_Read, 0, row, width, seen.count, cells.data(), width,
                           seen.count, GDT_Float32, 0, 0, &extra) != CE_None) {
            if (!watch(seen.written, 0.0)) return false;
            throw ZlReprojectionImpossibleException("the mosaic's rows cannot be read: " +
                                                    trap.text());
        }
        out.writeRows(static_cast<uint32_t>(row), static_cast<uint32_t>(seen.count), cells.data());
    }
    return watch(rows, 0.0);
}

}  // namespace engine
