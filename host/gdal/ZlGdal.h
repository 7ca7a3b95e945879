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

#include "host/cog/ZlCogEncoding.h"

class OGRSpatialReference;
struct GDALDEMProcessingOptions;
struct GDALTranslateOptions;
struct GDALWarpAppOptions;

namespace zl_gdal {

// Closes a dataset handle (GDALDatasetH) when it goes.
struct DatasetCloser {
    void operator()(void* dataset) const;
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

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
// default), cells without source data no-data. Null when GDAL refuses them (an ErrorTrap then
// holds why).
WarpOptions newWarpOptions(const std::string& targetWkt, const char* resampling,
                           const double* sourceNoData, double noData,
                           const std::vector<std::string>& more);

// Text as an XML element or attribute value: CPLEscapeString's XML escaping (&, <, >, " as
// entities; control characters XML cannot carry are dropped).
std::string xmlEscaped(const std::string& text);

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
class ErrorTrap {
public:
    ErrorTrap();
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    bool failed() const { return !failures_.empty(); }
    // The failures joined by "; ", or "unknown GDAL error" when none carried a text.
    std::string text() const;
    void clear() { failures_.clear(); }

    // Called by the GDAL error handler; not for other use.
    void record_(int errorClass, const char* message);

private:
    std::vector<std::string> failures_;
};

// Spatial references travel between host objects as WKT2 text (no GDAL type in the headers).
std::string toWkt(const OGRSpatialReference& srs);
// Parses WKT into srs with the traditional longitude-first axis mapping; false when unreadable
// or empty. A text whose system carries an EPSG code gives the registry's system of that code
// when it is the same (same name, equivalent definition), whose parts carry their codes too.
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

// Fills out with the GeoKey tags GDAL's GeoTIFF writer records for the system given as WKT
// ("" for none), with the AREA_OR_POINT=Area raster type; false when the WKT cannot be read.
// GDAL and PROJ run once per distinct text: the answers are kept for the life of the process
// (safe to call from several threads).
bool geoKeyTagsFor(const std::string& wkt, ZlGeoKeys& out);

// The GDAL_METADATA tag text (XML) that GDAL's GeoTIFF writer records for these dataset items
// and, for band 1, these items, unit type and description (each left out when empty), in the
// order and escaping GDAL uses; "" when there is nothing to record. Every item goes into the
// XML, TIFFTAG_* ones too (GDAL's writer would make TIFF tags of those): GDAL reads such an
// item back as a metadata item of that name.
using MetadataItems = ZlMetadataItems;
std::string gdalMetadataXml(const MetadataItems& datasetItems, const MetadataItems& bandItems,
                            const std::string& unitType, const std::string& description);

// The COG engine's encoding by GDAL's own conventions: geoKeyTagsFor and gdalMetadataXml. One
// for the process, safe on any thread.
const ZlCogEncoding& cogEncoding();

}  // namespace zl_gdal
