// The host's helpers around GDAL, for its rooms' .cpp files (and their tests): one-time driver
// set-up, capture of GDAL's error reports on the calling thread, the warp options every warp
// shares, files of /vsimem, and coordinate-system conversions and comparisons. GDAL's own
// headers stay in the .cpp files; the spatial reference class is only named here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/cog/CogEncoding.h"

class OGRSpatialReference;
struct GDALDEMProcessingOptions;
struct GDALTranslateOptions;
struct GDALWarpAppOptions;

namespace engine {

class RawGrid;

// Closes a dataset handle (GDALDatasetH) when it goes.
struct DatasetCloser {
    void operator()(void* dataset) const;
};
using GdalDataset = std::unique_ptr<void, DatasetCloser>;

// Frees the options of GDAL's utilities (GDALWarp(), GDALTranslate(), GDALDEMProcessing()) when
// they go.
struct OptionsFree {
    void operator()(GDALWarpAppOptions* options) const;
    void operator()(GDALTranslateOptions* options) const;
    void operator()(GDALDEMProcessingOptions* options) const;
};
using WarpOptions = std::unique_ptr<GDALWarpAppOptions, OptionsFree>;
using TranslateOptions = std::unique_ptr<GDALTranslateOptions, OptionsFree>;
using DemOptions = std::unique_ptr<GDALDEMProcessingOptions, OptionsFree>;

// A number as GDAL's argument lists take it: in full precision ("%.17g").
std::string numberText(double v);

// The options of GDALWarp() as every warp of the host has them, gdalwarp's arguments "-of VRT
// -t_srs targetWkt -r resampling -ot Float32 -et 0.125 [-srcnodata *sourceNoData] -dstnodata
// noData -wo INIT_DEST=NO_DATA -wo UNIFIED_SRC_NODATA=YES" followed by more: a virtual dataset
// of Float32 cells, the transformation approximated to an eighth of an output cell (gdalwarp's
// default), cells without source data no-data. Null when GDAL refuses them (an GdalErrorTrap then
// holds why).
WarpOptions newWarpOptions(const std::string& targetWkt, const char* resampling,
                           const double* sourceNoData, double noData,
                           const std::vector<std::string>& more);

// The text of a VRT dataset that GDAL opens (GDALOpen on the text itself) to read grid with
// this geotransform, no-data value (when hasNoData) and coordinate system (WKT, "" for none).
std::string rawGridVrt(const RawGrid& grid, const double geoTransform[6], bool hasNoData,
                       double noData, const std::string& crsWkt);

// A warp planned into a virtual dataset: its text (GDAL's "xml:VRT"), size and georeference.
struct WarpPlan {
    std::string vrt;
    int width = 0;
    int height = 0;
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
};

// Plans the warp of source (a GDALDatasetH) with options (newWarpOptions) into plan. The
// resampling's scale (XSCALE, YSCALE: output cells per source cell) is fixed at what one warp of
// the whole output gives, as gdalwarp warps a grid that fits its memory in one chunk: the output
// covers the source's whole footprint, so that chunk's source window is the whole source. Left
// to GDAL, each block read from the virtual dataset would take the scale of its own source
// window, which a grid turned against the target's axes makes far too small for a band of rows:
// bilinear, cubic and lanczos then smooth the cells, more in some blocks than in others. False
// when GDAL refuses the warp (an GdalErrorTrap then holds why); plan is then left as it was.
bool planWarp(void* source, const WarpOptions& options, WarpPlan& plan);

// Makes the planned dataset's blocks bands of rows rows of its whole width, so that each read
// of a band is one warp spread over the warper's threads. False when its text cannot be read.
bool readInBands(WarpPlan& plan, int rows);

// A file of GDAL's /vsimem holding text while the object lives; removed with it (also when it
// could not be made or written in full).
class VirtualFile {
public:
    VirtualFile(std::string path, const std::string& text);
    ~VirtualFile();
    VirtualFile(const VirtualFile&) = delete;
    VirtualFile& operator=(const VirtualFile&) = delete;

    const std::string& path() const { return path_; }
    bool made() const { return made_; }        // the file could be opened for writing
    bool written() const { return written_; }  // and took all of text

private:
    std::string path_;
    bool made_ = false;
    bool written_ = false;
};

// True when a and b are the same system, names and axis order aside (PROJ's
// EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS, the data axis mapping not looked at).
bool sameSystem(const OGRSpatialReference& a, const OGRSpatialReference& b);

// Registers the GeoTIFF, VRT, MEM and PNG drivers once per process (and no other: GDAL's SDTS and
// ISO 8211 based drivers are kept out so no .DDF file is ever opened through GDAL), and bounds
// GDAL's block cache at 64 MB unless GDAL_CACHEMAX is set. Every host entry point that touches GDAL
// calls it.
void ensureInit();

// While alive, collects the errors GDAL reports on this thread instead of printing them.
class GdalErrorTrap {
public:
    GdalErrorTrap();
    ~GdalErrorTrap();
    GdalErrorTrap(const GdalErrorTrap&) = delete;
    GdalErrorTrap& operator=(const GdalErrorTrap&) = delete;

    bool failed() const { return !failures_.empty(); }
    // The failures joined by "; ", or "unknown GDAL error" when none carried a text.
    std::string text() const;
    void clear() { failures_.clear(); }

    // Called by the GDAL error handler; not for other use.
    void record_(int errorClass, const char* message);

private:
    std::vector<std::string> failures_;
};

// Spatial references travel between host objects as their definitions (no GDAL type in the
// headers): "EPSG:n" for the registry's system of that code, WKT2 text for any other.
std::string toWkt(const OGRSpatialReference& srs);
// The definition of srs: "EPSG:n" when it is the registry's system n under its own name (an
// equivalent definition, axis order included), else its WKT2 ("" for none).
std::string definitionOf(const OGRSpatialReference& srs);
// Parses a definition ("EPSG:n", or WKT) into srs with the traditional longitude-first axis
// mapping; false when unreadable or empty. A text whose system carries an EPSG code gives the
// registry's system of that code when it is the same (same name, equivalent definition), whose
// parts carry their codes too.
bool fromWkt(const std::string& wkt, OGRSpatialReference& srs);

// Replaces srs by the EPSG system it is equivalent to (same datum, projection and parameters;
// names and axis order may differ), so that it gets its readable name and EPSG identity. Left
// unchanged when it already carries an authority code or nothing equivalent is found.
void identifyEpsg(OGRSpatialReference& srs);

// True when PROJ can instantiate the system: a transformation from its geographic base exists
// and maps the projection's origin (for a projected system). A clause with missing or invalid
// parameters (a scale factor of 0, say) is parsed by GDAL but fails here. Worked out once per
// system (by its WKT) in the process.
bool isUsable(const OGRSpatialReference& srs);

// The readable name of a system ("" for none); an unnamed one is named after its datum and
// projection method, e.g. "WGS_60 / Transverse_Mercator".
std::string nameOf(const OGRSpatialReference& srs);

// The system's EPSG code when the system itself (not only a part) carries one; 0 otherwise.
int epsgCodeOf(const OGRSpatialReference& srs);

// The compound system of a horizontal system (geographic or projected) and the EPSG vertical
// system of that code, named "<horizontal> + <vertical>" as EPSG names its compound systems
// ("NAD27 / UTM zone 12N + NGVD29 height (m)"). False (out cleared) when the vertical code
// is not an EPSG vertical system or the horizontal one is empty or itself compound. The one
// place where the host makes a compound system: the GeoKeys below are written from it.
bool compoundSystem(const OGRSpatialReference& horizontal, int verticalCode,
                    OGRSpatialReference& out);

// Fills out with the GeoKey tags GDAL's GeoTIFF writer records for the system given as WKT
// ("" for none) and, with a verticalCode other than 0, for the compound of it and that EPSG
// vertical system (compoundSystem: VerticalCSTypeGeoKey and its citation beside the
// horizontal keys, which GDAL reads back as the compound system), with the AREA_OR_POINT=Area
// raster type; false when the WKT cannot be read or the compound not made. A vertical system
// without a horizontal one ("" WKT) is not written. GDAL and PROJ run once per distinct pair:
// the answers are kept for the life of the process (safe to call from several threads).
bool geoKeyTagsFor(const std::string& wkt, engine::GeoKeys& out, int verticalCode = 0);

// The parts of a system given as WKT: its horizontal system (the whole of a system that is
// not compound) as WKT, and the EPSG code and name of its vertical part (0 and "" when it has
// none; 0 for one without an EPSG code). False when the text cannot be read.
bool splitCompound(const std::string& wkt, std::string& horizontalWkt, int& verticalCode,
                   std::string& verticalName);

// The GDAL_METADATA tag text (XML) that GDAL's GeoTIFF writer records for these dataset items
// and, for band 1, these items, unit type and description (each left out when empty), in the
// order and escaping GDAL uses; "" when there is nothing to record. Every item goes into the
// XML, TIFFTAG_* ones too (GDAL's writer would make TIFF tags of those): GDAL reads such an
// item back as a metadata item of that name.
std::string gdalMetadataXml(const MetadataItems& datasetItems, const MetadataItems& bandItems,
                            const std::string& unitType, const std::string& description);

// The COG engine's encoding by GDAL's own conventions: geoKeyTagsFor and gdalMetadataXml. One
// for the process, safe on any thread.
const CogEncoding& gdalCogEncoding();

}  // namespace engine
