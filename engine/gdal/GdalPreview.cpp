// The GDAL half's preview picture (engine::WritePreview).
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "base/ZlWriteFileException.h"
#include "engine/gdal/Gdal.h"
#include "engine/gdal/GdalHalfImp.h"
#include "engine/grid/Heights.h"

namespace engine {

namespace {

// The sun: azimuth and altitude in degrees, and the vertical exaggeration.
constexpr double kAzimuth = 315.0;
constexpr double kAltitude = 45.0;
constexpr double kZFactor = 2.0;
// Metres per degree, for grids in geographic coordinates.
constexpr double kMetresPerDegree = 111120.0;
// The shade of flat ground for these angles (255 sin(altitude)), and how much of the colour
// the darkest slope keeps.
constexpr double kFlatShade = 180.0;
constexpr double kDarkest = 0.35;

// A hypsometric ramp: lowland green through tan and brown to pale summits, over 0..1 of the
// grid's range.
struct RampStop {
    double at;
    int red, green, blue;
};
constexpr RampStop kRamp[] = {
    {0.00, 52, 120, 62},  {0.18, 118, 160, 84},  {0.38, 196, 190, 118}, {0.58, 186, 146, 96},
    {0.78, 150, 108, 78}, {0.92, 196, 180, 168}, {1.00, 250, 248, 245},
};

GDALDatasetH h(const GdalDataset& ds) {
    return static_cast<GDALDatasetH>(ds.get());
}

std::string uniqueName(const char* stem) {
    static std::atomic<unsigned long> next{0};
    return std::string("/vsimem/zlpreview-") + std::to_string(next++) + "-" + stem;
}

CPLStringList argumentsOf(std::initializer_list<std::string> list) {
    CPLStringList arguments;
    for (const std::string& a : list)
        arguments.AddString(a.c_str());
    return arguments;
}

// The colour table of GDAL's colour relief over min..max, void cells ("nv") transparent.
std::string colourTable(double min, double max) {
    std::ostringstream table;
    table.precision(17);
    table << "nv 0 0 0 0\n";
    const double range = max > min ? max - min : 1.0;
    for (const RampStop& stop : kRamp) {
        table << min + stop.at * range << " " << stop.red << " " << stop.green << " " << stop.blue
              << " 255\n";
    }
    return table.str();
}

}  // namespace

bool GdalHalfImp::writePreview(const std::string& geotiff, const std::string& path,
                               uint32_t maxSide, uint32_t* widthOut, uint32_t* heightOut,
                               const std::atomic<bool>* stop) const {
    ensureInit();
    GdalErrorTrap trap;
    // GDAL's progress calls it now and then within each step; false makes the step give up.
    const GDALProgressFunc progress = [](double, const char*, void* flag) -> int {
        return !static_cast<const std::atomic<bool>*>(flag)->load();
    };
    void* flag = const_cast<std::atomic<bool>*>(stop);
    const auto stopped = [stop] { return stop && stop->load(); };
    const auto fail = [&](const std::string& what) {
        throw ZlWriteFileException(path, what + (trap.failed() ? ": " + trap.text() : ""));
    };
    const char* tiff[] = {"GTiff", nullptr};
    GdalDataset grid(
        GDALOpenEx(geotiff.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, tiff, nullptr, nullptr));
    if (!grid) fail("cannot read the grid " + geotiff);
    const int width = GDALGetRasterXSize(h(grid));
    const int height = GDALGetRasterYSize(h(grid));
    GDALRasterBandH band = GDALGetRasterBand(h(grid), 1);
    if (width < 1 || height < 1 || !band) fail("the grid " + geotiff + " holds no cells");

    // The picture's size: the grid's own, or shrunk so that its long side is maxSide.
    const double scale = std::min(
        1.0, static_cast<double>(std::max<uint32_t>(maxSide, 1)) / std::max(width, height));
    const int columns = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int rows = std::max(1, static_cast<int>(std::lround(height * scale)));

    // The elevation range the file records (its statistics); computed when it records none.
    double min = 0.0;
    double max = 0.0;
    double mean = 0.0;
    double deviation = 0.0;
    if (GDALGetRasterStatistics(band, TRUE, FALSE, &min, &max, &mean, &deviation) != CE_None &&
        GDALGetRasterStatistics(band, TRUE, TRUE, &min, &max, &mean, &deviation) != CE_None) {
        min = max = 0.0;  // no valid cell: the picture is all transparent
    }
    trap.clear();

    // The grid at the picture's size, averaged from the overview nearest it.
    CPLStringList translateArguments =
        argumentsOf({"-of", "MEM", "-ot", "Float32", "-outsize", std::to_string(columns),
                     std::to_string(rows), "-r", "average"});
    TranslateOptions translateOptions(GDALTranslateOptionsNew(translateArguments.List(), nullptr));
    if (!translateOptions) fail("cannot shrink the grid");
    if (stop) GDALTranslateOptionsSetProgress(translateOptions.get(), progress, flag);
    if (stopped()) return false;
    GdalDataset reduced(GDALTranslate("", h(grid), translateOptions.get(), nullptr));
    if (stopped()) return false;
    if (!reduced) fail("cannot shrink the grid");

    // GDAL's shading, and its colour relief with an alpha band for the voids. The shading's
    // scale is the ground length of a horizontal unit over that of a height unit, so that a
    // quad in feet is shaded as steep as the same quad in metres.
    const OGRSpatialReferenceH srs = GDALGetSpatialRef(h(grid));
    const bool geographic = srs && OSRIsGeographic(srs);
    const double horizontalMetres =
        geographic ? kMetresPerDegree
                   : (srs && OSRIsProjected(srs) ? OSRGetLinearUnits(srs, nullptr) : 1.0);
    const char* unitType = GDALGetRasterUnitType(band);
    const double heightMetres = MetresPerUnit(unitType ? unitType : "");
    const double shadeScale = horizontalMetres / (heightMetres > 0.0 ? heightMetres : 1.0);
    CPLStringList shadeArguments =
        argumentsOf({"-of", "MEM", "-az", numberText(kAzimuth), "-alt", numberText(kAltitude), "-z",
                     numberText(kZFactor), "-compute_edges"});
    if (shadeScale != 1.0 && shadeScale > 0.0) {
        shadeArguments.AddString("-s");
        shadeArguments.AddString(numberText(shadeScale).c_str());
    }
    DemOptions shadeOptions(GDALDEMProcessingOptionsNew(shadeArguments.List(), nullptr));
    if (!shadeOptions) fail("cannot start the hillshade");
    if (stop) GDALDEMProcessingOptionsSetProgress(shadeOptions.get(), progress, flag);
    GdalDataset shade(
        GDALDEMProcessing("", h(reduced), "hillshade", nullptr, shadeOptions.get(), nullptr));
    if (stopped()) return false;
    if (!shade) fail("the hillshade failed");

    // Without its colour table (a file that could not be made) the colour relief fails below.
    const VirtualFile colours(uniqueName("colours.txt"), colourTable(min, max));
    CPLStringList colourArguments = argumentsOf({"-of", "MEM", "-alpha"});
    DemOptions colourOptions(GDALDEMProcessingOptionsNew(colourArguments.List(), nullptr));
    if (!colourOptions) fail("cannot start the colour relief");
    if (stop) GDALDEMProcessingOptionsSetProgress(colourOptions.get(), progress, flag);
    GdalDataset tint(GDALDEMProcessing("", h(reduced), "color-relief", colours.path().c_str(),
                                       colourOptions.get(), nullptr));
    if (stopped()) return false;
    if (!tint || GDALGetRasterCount(h(tint)) != 4) fail("the colour relief failed");

    // The blend: each colour darkened by its slope's shade (flat ground keeps its colour,
    // slopes towards the sun brighten it a little), alpha from the colour relief.
    const size_t cells = static_cast<size_t>(columns) * rows;
    std::vector<uint8_t> shades(cells);
    std::vector<uint8_t> rgba(cells * 4);
    if (GDALRasterIO(GDALGetRasterBand(h(shade), 1), GF_Read, 0, 0, columns, rows, shades.data(),
                     columns, rows, GDT_Byte, 0, 0) != CE_None ||
        GDALDatasetRasterIO(h(tint), GF_Read, 0, 0, columns, rows, rgba.data(), columns, rows,
                            GDT_Byte, 4, nullptr, 4, static_cast<GSpacing>(columns) * 4,
                            1) != CE_None) {
        fail("cannot read the shaded relief");
    }
    for (size_t i = 0; i < cells; ++i) {
        uint8_t* pixel = &rgba[i * 4];
        if (pixel[3] == 0) {
            pixel[0] = pixel[1] = pixel[2] = 0;
            continue;
        }
        // 0 is the hillshade's no-data, beside voids: such cells are shaded as flat ground.
        const double s = shades[i] == 0 ? kFlatShade : shades[i];
        const double light = kDarkest + (1.0 - kDarkest) * std::min(s / kFlatShade, 1.4);
        for (int k = 0; k < 3; ++k)
            pixel[k] = static_cast<uint8_t>(std::clamp(pixel[k] * light, 0.0, 255.0));
        pixel[3] = 255;
    }

    GDALDriverH memDriver = GDALGetDriverByName("MEM");
    GDALDriverH pngDriver = GDALGetDriverByName("PNG");
    if (!memDriver || !pngDriver) fail("GDAL's PNG driver is missing");
    GdalDataset picture(GDALCreate(memDriver, "", columns, rows, 4, GDT_Byte, nullptr));
    if (!picture || GDALDatasetRasterIO(h(picture), GF_Write, 0, 0, columns, rows, rgba.data(),
                                        columns, rows, GDT_Byte, 4, nullptr, 4,
                                        static_cast<GSpacing>(columns) * 4, 1) != CE_None) {
        fail("cannot compose the picture");
    }
    GDALSetRasterColorInterpretation(GDALGetRasterBand(h(picture), 4), GCI_AlphaBand);
    CPLStringList pngOptions;
    pngOptions.SetNameValue("ZLEVEL", "9");
    if (stopped()) return false;
    GdalDataset png(GDALCreateCopy(pngDriver, path.c_str(), h(picture), FALSE, pngOptions.List(),
                                   stop ? progress : nullptr, flag));
    if (stopped()) return false;
    if (!png) fail("cannot write the PNG");
    png.reset();
    if (trap.failed()) fail("cannot write the PNG");
    if (widthOut) *widthOut = static_cast<uint32_t>(columns);
    if (heightOut) *heightOut = static_cast<uint32_t>(rows);
    return true;
}

}  // namespace engine
