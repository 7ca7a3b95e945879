// The warp kernel's tests: grids in memory, the kernel run over them in blocks on threads,
// GDAL's warper run on the same grids (gdalwarp -et 0, in the process), the exact bilinear
// values (each output centre carried back by PROJ and interpolated by hand), and the
// differences between two results.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/warp/PointTransformer.h"
#include "engine/warp/Warper.h"

namespace warp_test {

constexpr float kNoData = -99999.0f;

// A single-band Float32 grid with no-data kNoData.
struct Grid {
    int width = 0;
    int height = 0;
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    std::string wkt;  // "" for none
    std::vector<float> cells;

    float at(int column, int row) const { return cells[static_cast<size_t>(row) * width + column]; }
    // The same grid without its cells.
    Grid shape() const;
};

// 600 x 500 cells of 30 m in NAD27 / UTM zone 12 at the real quad's place, slopes up to about
// 12 m a cell, with voids: a hole, a void corner (as a quad's), single cells.
Grid Terrain();

// A GeoTIFF read whole (band 1; its no-data cells become kNoData).
Grid ReadGeoTiff(const std::filesystem::path& path);

// The real quad as the program's plain import writes it (imported once per process); fails the
// test when the import fails. The caller checks REQUIRE_REAL_TRANSFER first.
const Grid& RealQuad();

// The operation the program carries a grid by from its system into target (the host's choice
// for the grid's area), as a PROJ pipeline.
std::string ProgramOperation(const Grid& source, const std::string& target);

// The grid gdalwarp makes for source in target (its own choice of extent and cell size), or,
// with cellSize above 0, of that cell size.
Grid GdalTargetGrid(const Grid& source, const std::string& target, const std::string& pipeline,
                    double cellSize = 0.0);

// GDAL's warper (-et 0: the exact transformer; -r resampling; source no-data and -dstnodata
// kNoData) from source onto like's grid; pipeline, when not "", is its -ct.
Grid GdalWarp(const Grid& source, const Grid& like, const std::string& resampling,
              const std::string& pipeline);

// How the kernel is run: blocks of blockWidth (0: the grid's width) x blockHeight cells handed
// out to threads; scale, when above 0, both scales (1: never widen).
struct KernelRun {
    int threads = 4;
    int blockHeight = 64;
    int blockWidth = 0;
    double scale = 0.0;
};
// The kernel from source onto like's grid through transformer.
Grid KernelWarp(const Grid& source, const Grid& like, engine::Resampling resampling,
                const engine::PointTransformer& transformer, const KernelRun& run = {});

// For each cell of like's grid, its exact source position (pixel coordinates) through the
// pipeline run backwards with PROJ, one cell at a time; ok false where PROJ fails.
struct ExactPositions {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<char> ok;
};
ExactPositions ExactSourcePositions(const Grid& source, const Grid& like,
                                    const std::string& pipeline);

// Absolute differences over cells, in the cells' unit.
struct Differences {
    size_t count = 0;
    double median = 0.0;
    double p99 = 0.0;
    double max = 0.0;
    size_t voidMismatches = 0;  // cells void on one side only
    size_t equal = 0;           // cells valid on both sides with equal values
};
Differences Summarise(std::vector<double> differences);
// a against b over the cells valid in both (the grids must match).
Differences Compare(const Grid& a, const Grid& b);
// warped against the exact bilinear value of source at each valid cell's exact position where
// the four source cells around it are valid.
Differences FromExactBilinear(const Grid& source, const Grid& warped, const ExactPositions& exact);

std::string Describe(const Differences& d);

}  // namespace warp_test
