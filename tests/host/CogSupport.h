// Helpers of the COG writer's tests and benchmark: a DEM-like synthetic grid, writing it with
// engine::CogWriter, and GDAL's own tools (the COG validator, gdal_translate) run as comparators.
#pragma once

#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/cog/CogWriter.h"

namespace cog_test {

constexpr float kNoData = -99999.0f;

// Smooth terrain in whole metres (as a DEM delivers it) with a void collar along the edges,
// the quadrangle tilted against the grid, and, when asked, scattered single voids.
inline std::vector<float> terrain(uint32_t width, uint32_t height, bool scatteredVoids = false) {
    std::vector<float> cells(size_t{width} * height);
    const double cx = (width - 1) / 2.0;
    const double cy = (height - 1) / 2.0;
    const double tilt = 1.3 * 3.14159265358979 / 180.0;
    const double halfW = cx - std::max(width * 0.03, 1.0);
    const double halfH = cy - std::max(height * 0.03, 1.0);
    for (uint32_t r = 0; r < height; ++r) {
        for (uint32_t c = 0; c < width; ++c) {
            const double x = c - cx;
            const double y = r - cy;
            const double u = x * std::cos(tilt) + y * std::sin(tilt);
            const double v = -x * std::sin(tilt) + y * std::cos(tilt);
            float& cell = cells[size_t{r} * width + c];
            if (std::fabs(u) > halfW || std::fabs(v) > halfH ||
                (scatteredVoids && (r * 31 + c * 17) % 97 == 0)) {
                cell = kNoData;
                continue;
            }
            const double s = c / 300.0;
            const double t = r / 300.0;
            cell = static_cast<float>(
                std::round(1650 + 600 * std::sin(1.7 * s + 0.4) * std::cos(1.3 * t) +
                           90 * std::sin(9.1 * s + 5.3 * t) + 25 * std::cos(23.0 * s - 17.0 * t)));
        }
    }
    return cells;
}

inline engine::CogProfile profileOf(uint32_t width, uint32_t height) {
    engine::CogProfile profile;
    profile.width = width;
    profile.height = height;
    const double gt[6] = {450000.0, 30.0, 0.0, 4500030.0, 0.0, -30.0};
    std::copy(gt, gt + 6, profile.geoTransform);
    profile.hasNoData = true;
    profile.noData = kNoData;
    return profile;
}

// Writes cells through writer in blocks of rowsPerBlock rows; finish() is the caller's.
inline void writeAll(engine::CogWriter& writer, const std::vector<float>& cells,
                     uint32_t rowsPerBlock = 128) {
    const uint32_t width = writer.profile().width;
    const uint32_t height = writer.profile().height;
    for (uint32_t r = 0; r < height; r += rowsPerBlock) {
        const uint32_t n = std::min(rowsPerBlock, height - r);
        writer.writeRows(r, n, cells.data() + size_t{r} * width);
    }
}

// Runs a shell command; its exit status, output (stdout and stderr) in output.
inline int run(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool onCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

inline bool haveValidator() {
    return run(std::string(SDTS_PYTHON) +
               " -c 'import osgeo_utils.samples.validate_cloud_optimized_geotiff'") == 0;
}

inline bool haveGdalTranslate() {
    return run("gdal_translate --version") == 0;
}

// The validator's verdict: 0 when the file is a valid COG; its report in report.
inline int validate(const std::filesystem::path& path, std::string& report) {
    return run(std::string(SDTS_PYTHON) +
                   " -m osgeo_utils.samples.validate_cloud_optimized_geotiff '" + path.string() +
                   "'",
               &report);
}

// A raw little-endian Float32 .bil with its .hdr (ESRI header), for GDAL's tools.
inline void writeRaw(const std::filesystem::path& bil, const std::vector<float>& cells,
                     uint32_t width, uint32_t height) {
    std::ofstream(bil, std::ios::binary)
        .write(reinterpret_cast<const char*>(cells.data()),
               static_cast<std::streamsize>(cells.size() * sizeof(float)));
    std::filesystem::path hdr = bil;
    hdr.replace_extension(".hdr");
    std::ofstream(hdr) << "BYTEORDER I\nLAYOUT BIL\nNROWS " << height << "\nNCOLS " << width
                       << "\nNBANDS 1\nNBITS 32\nPIXELTYPE FLOAT\nULXMAP 450015\n"
                          "ULYMAP 4500015\nXDIM 30\nYDIM 30\nNODATA -99999\n";
}

// gdal_translate -of COG in the profile the store's files are compared with (its DEFLATE level
// the writer's, so the tiles are the same bytes).
inline std::string gdalCogCommand(const std::filesystem::path& bil,
                                  const std::filesystem::path& out, bool allCpus) {
    return std::string("gdal_translate -q -of COG -co BLOCKSIZE=128 -co COMPRESS=DEFLATE ") +
           "-co PREDICTOR=YES -co LEVEL=5 -co RESAMPLING=AVERAGE " +
           (allCpus ? "-co NUM_THREADS=ALL_CPUS " : "") + "-ot Float32 -a_nodata -99999 '" +
           bil.string() + "' '" + out.string() + "'";
}

}  // namespace cog_test
