#include "tools/commands/DemoTerrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <system_error>

#include "tools/base/ToolError.h"
#include "tools/input/TransferDiscovery.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCellSize = 30;
// The north-west cell's centre: on multiples of the cell size, near Boulder, Colorado.
constexpr double kWest = 449970;
constexpr double kNorth = 4440030;
// The quadrangle's tilt against the grid and its margin, as fractions of the grid's size.
constexpr double kCollarTilt = 1.3 * kPi / 180.0;
constexpr double kCollarMargin = 0.03;

// A pseudo-random value in [0, 1) for a lattice point.
double lattice(int32_t x, int32_t y) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / static_cast<double>(0x1000000);
}

double smooth(double t) {
    return t * t * (3 - 2 * t);
}

// Value noise: the lattice values blended smoothly, in [0, 1).
double valueNoise(double x, double y) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = static_cast<int32_t>(fx);
    const auto iy = static_cast<int32_t>(fy);
    const double tx = smooth(x - fx);
    const double ty = smooth(y - fy);
    const double top = lattice(ix, iy) + (lattice(ix + 1, iy) - lattice(ix, iy)) * tx;
    const double bottom =
        lattice(ix, iy + 1) + (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

// Five octaves of value noise, centred on 0, in about -0.5 .. 0.5.
double roughness(double x, double y) {
    double sum = 0;
    double amplitude = 0.5;
    for (int octave = 0; octave < 5; ++octave) {
        sum += amplitude * (valueNoise(x, y) - 0.5);
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    return sum * 1.6;
}

double bump(double u, double v, double cu, double cv, double spread) {
    const double du = u - cu;
    const double dv = v - cv;
    return std::exp(-(du * du + dv * dv) / spread);
}

// Elevation in metres at (u, v), the position in the grid scaled to 0..1 each way.
double elevation(double u, double v) {
    double h = 1650;
    h += 950 * bump(u, v, 0.30, 0.35, 0.030);
    h += 620 * bump(u, v, 0.72, 0.58, 0.045);
    h += 180 * std::sin(6.0 * u + 2.0 * v) * std::cos(4.0 * v);
    const double valley = v - 0.82 - 0.06 * std::sin(7.0 * u);
    h -= 230 * std::exp(-valley * valley / 0.0025);
    h += 140 * roughness(u * 9.0, v * 9.0);
    return std::round(std::max(h, 1450.0));
}

// True inside the quadrangle: the grid's rectangle shrunk by the margin and turned by the
// tilt about the grid's centre.
bool insideQuadrangle(double col, double row, int width, int height) {
    const double cx = (width - 1) / 2.0;
    const double cy = (height - 1) / 2.0;
    const double x = col - cx;
    const double y = row - cy;
    const double c = std::cos(kCollarTilt);
    const double s = std::sin(kCollarTilt);
    const double u = x * c + y * s;
    const double v = -x * s + y * c;
    // At least one cell of collar on every side, however small the grid.
    const double halfWidth = cx - std::max(width * kCollarMargin, 1.0);
    const double halfHeight = cy - std::max(height * kCollarMargin, 1.0);
    return std::fabs(u) <= halfWidth && std::fabs(v) <= halfHeight;
}

}  // namespace

void DemoTerrainRow(int width, int height, int row, double* cells) {
    const double du = width > 1 ? 1.0 / (width - 1) : 0.0;
    const double dv = height > 1 ? 1.0 / (height - 1) : 0.0;
    for (int col = 0; col < width; ++col) {
        cells[col] = insideQuadrangle(col, row, width, height) ? elevation(col * du, row * dv)
                                                               : kDemoVoidValue;
    }
}

std::vector<double> MakeDemoTerrain(int width, int height) {
    std::vector<double> cells(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row)
        DemoTerrainRow(width, height, row, cells.data() + static_cast<size_t>(row) * width);
    return cells;
}

sdts::TransferParams DemoTransferSpec(const std::string& prefix, int width, int height) {
    sdts::TransferParams params;
    params.prefix = prefix;
    params.width = width;
    params.height = height;
    params.cellSizeX = kCellSize;
    params.cellSizeY = kCellSize;
    params.west = kWest;
    params.north = kNorth;
    params.zone = 13;
    params.datum = "NAX";
    params.unit = "METERS";
    params.format = sdts::CellFormat::BI16;
    params.voidValues[0] = kDemoVoidValue;
    params.voidValues[1] = -32766;
    // What the demo says about itself: a made-up quadrangle, named as one (its prefix says
    // which one of a set), dated never.
    params.title = "SYNTHETIC TERRAIN " + prefix + ", CO-24000";
    params.datasetId =
        "SDTS-IMPORT DEMO TERRAIN " + std::to_string(width) + " X " + std::to_string(height);
    params.mapDate.clear();
    params.creationDate.clear();
    params.comment = "Synthetic terrain made by sdts-import demo; not a survey.";
    return params;
}

fs::path WriteDemoTransfer(const fs::path& directory, const std::string& prefix, int width,
                           int height) {
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (!fs::is_directory(directory, ec)) {
        throw ToolError(directory.string() + ": cannot make the directory");
    }
    const sdts::TransferParams params = DemoTransferSpec(prefix, width, height);
    const fs::path cellModule = directory / sdts::ModuleFileName(params, "CEL0");
    if (!TransferOfModule(cellModule).modules.empty()) {
        throw ToolError(directory.string() + ": holds a transfer " + prefix +
                        " already; choose another directory or --prefix");
    }
    try {
        sdts::WriteTransfer(directory, params, [&](int32_t row, double* cells) {
            DemoTerrainRow(width, height, row, cells);
        });
    } catch (const std::exception& e) {
        throw ToolError(directory.string() + ": cannot write the demo transfer: " + e.what());
    }
    return cellModule;
}
