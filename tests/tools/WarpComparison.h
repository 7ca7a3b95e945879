// How exact a warped GeoTIFF is: against the exact bilinear value of each of its cells (its
// centre carried back into the source with PROJ, one cell at a time, and interpolated by hand
// between the four source cells around it), and against GDAL's own warp of the same source onto
// the same grid. Sources are GeoTIFFs the program wrote; GDAL never reads a transfer.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tools_test {

// Absolute differences over the cells compared, in the cells' unit.
struct Differences {
    size_t count = 0;
    double median = 0.0;
    double p99 = 0.0;
    double max = 0.0;
    size_t voidMismatches = 0;  // cells void on one side only (same-grid comparisons)
};

// |warped - exact bilinear of source| over the warped file's valid cells whose point falls
// between four valid source cells. The point is carried back by PROJ's own choice of operation
// for the source's area (proj_create_crs_to_crs), as GDAL's warper makes it.
Differences FromExactBilinear(const std::filesystem::path& source,
                              const std::filesystem::path& warped);

// |a - b| over the cells valid in both; a and b must share their grid (the test fails
// otherwise).
Differences OnSameGrid(const std::filesystem::path& a, const std::filesystem::path& b);

// Warps source with GDAL's warper (GDALWarp, as gdalwarp -r resampling -ovr NONE) onto the grid
// and system of like, into out (Float32, no-data -99999); false when GDAL fails.
bool WarpLikeGdal(const std::filesystem::path& source, const std::filesystem::path& like,
                  const std::string& resampling, const std::filesystem::path& out);

// The dataset metadata item name of a GeoTIFF; "" when it has none.
std::string MetadataItem(const std::filesystem::path& path, const std::string& name);

// True when PROJ finds the grid file name (e.g. "us_noaa_conus.tif") on this machine.
bool ProjGridInstalled(const std::string& name);

}  // namespace tools_test
