/*
 * Puts the GDAL and PROJ work of the host behind plain texts and flags: warps planned as virtual
 * datasets, coordinate systems read, compared and named, and GeoTIFF tags encoded by GDAL's
 * conventions. A warp goes from newWarpOptions to planWarp, and readInBands may then change the
 * blocks of the planned text. Systems enter through fromWkt and leave through toWkt or
 * definitionOf; three costly answers are kept in function-local SystemCacheOf objects, keyed by
 * the system's text. GdalErrorTrap objects nest on GDAL's per-thread handler stack, so an inner
 * trap keeps its errors from an outer one. Drivers exist once ensureInit has run: writeGeoKeys
 * calls it itself, while planWarp relies on its caller having done so.
 */
#include "engine/gdal/Gdal.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_minixml.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <gdal_frmts.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>

#include "base/NumberText.h"
#include "engine/crs/GeoTiffConventions.h"
#include "engine/crs/KnownSystems.h"
#include "engine/crs/SystemCache.h"
#include "engine/gdal/GdalHalfImp.h"
#include "engine/grid/RawGrid.h"

namespace engine {

void DatasetCloser::operator()(void* dataset) const {
    // unique_ptr skips its deleter on null by itself; the test covers a direct call of the closer.
    if (dataset) GDALClose(static_cast<GDALDatasetH>(dataset));
}

void OptionsFree::operator()(GDALWarpAppOptions* options) const {
    GDALWarpAppOptionsFree(options);
}

void OptionsFree::operator()(GDALTranslateOptions* options) const {
    GDALTranslateOptionsFree(options);
}

void OptionsFree::operator()(GDALDEMProcessingOptions* options) const {
    GDALDEMProcessingOptionsFree(options);
}

// Seventeen significant digits bring a double back to the same value when read, so a no-data value
// passed as text still equals the cells that hold it.
std::string numberText(double v) {
    return base::NumberText(v, 17);
}

namespace {

// Largest error of the warper's interpolated transformation, in output cells (gdalwarp's).
constexpr double kApproxError = 0.125;

}  // namespace

WarpOptions newWarpOptions(const std::string& targetWkt, const char* resampling,
                           const double* sourceNoData, double noData,
                           const std::vector<std::string>& more) {
    CPLStringList arguments;
    // The list ends with -et on purpose: the next string added becomes its argument.
    for (const char* a :
         {"-of", "VRT", "-t_srs", targetWkt.c_str(), "-r", resampling, "-ot", "Float32", "-et"}) {
        arguments.AddString(a);
    }
    arguments.AddString(numberText(kApproxError).c_str());
    // Without -srcnodata, GDAL takes the no-data values the source's own bands declare, so null
    // means "as the source says", not "none".
    if (sourceNoData) {
        arguments.AddString("-srcnodata");
        arguments.AddString(numberText(*sourceNoData).c_str());
    }
    arguments.AddString("-dstnodata");
    arguments.AddString(numberText(noData).c_str());
    // Each warper option needs a -wo of its own before it. INIT_DEST fills the output with the
    // no-data value first, so cells the source doesn't reach keep it.
    for (const char* option : {"INIT_DEST=NO_DATA", "UNIFIED_SRC_NODATA=YES"}) {
        arguments.AddString("-wo");
        arguments.AddString(option);
    }
    for (const std::string& a : more)
        arguments.AddString(a.c_str());
    // GDAL parses the list into a structure of its own, so the list may go when this returns.
    return WarpOptions(GDALWarpAppOptionsNew(arguments.List(), nullptr));
}

namespace {

// CPLDestroyXMLNode frees a node with its children and later siblings. The tree thus owns what is
// linked into it, and pointers from CPLGetXMLNode end with it.
struct XmlTreeFree {
    void operator()(CPLXMLNode* node) const { CPLDestroyXMLNode(node); }
};
using XmlTree = std::unique_ptr<CPLXMLNode, XmlTreeFree>;

// Returns "" when GDAL can't write the tree, which the callers take as failure. The text is GDAL's
// allocation, hence CPLFree.
std::string serialized(const CPLXMLNode* tree) {
    char* text = CPLSerializeXMLTree(tree);
    std::string out = text ? text : "";
    CPLFree(text);
    return out;
}

// Adds <Option name="name">value</Option> to a GDALWarpOptions element after its other options
// (GDAL reads them wherever they stand; there they read as gdalwarp's -wo would put them).
void addWarpOption(CPLXMLNode* warpOptions, const char* name, const std::string& value) {
    // Made without a parent, because creating it under warpOptions would put it at the end of the
    // children rather than behind the last Option.
    CPLXMLNode* option = CPLCreateXMLElementAndValue(nullptr, "Option", value.c_str());
    CPLAddXMLAttributeAndValue(option, "name", name);
    CPLXMLNode* last = nullptr;
    for (CPLXMLNode* child = warpOptions->psChild; child; child = child->psNext) {
        if (child->eType == CXT_Element && EQUAL(child->pszValue, "Option")) last = child;
    }
    if (last) {
        // The new node takes over the rest of the list before the last option points to it; the
        // other way round the later siblings would be lost. Children Option, Option, SourceDataset
        // become Option, Option, new, SourceDataset.
        option->psNext = last->psNext;
        last->psNext = option;
    } else {
        CPLAddXMLChild(warpOptions, option);
    }
}

}  // namespace

std::string rawGridVrt(const RawGrid& grid, const double geoTransform[6], bool hasNoData,
                       double noData, const std::string& crsWkt) {
    std::ostringstream vrt;
    // The default of 6 digits would shift the geotransform and the no-data value; 17 keep each
    // double exact.
    vrt.precision(17);
    vrt << "<VRTDataset rasterXSize=\"" << grid.width() << "\" rasterYSize=\"" << grid.height()
        << "\">";
    // WKT is full of double quotes and a path may hold an ampersand, so both are escaped before
    // they go into the XML.
    if (!crsWkt.empty()) vrt << "<SRS>" << XmlEscaped(crsWkt) << "</SRS>";
    vrt << "<GeoTransform>";
    for (int i = 0; i < 6; ++i)
        vrt << (i ? ", " : "") << geoTransform[i];
    vrt << "</GeoTransform>";
    vrt << "<VRTRasterBand dataType=\"Float32\" band=\"1\" subClass=\"VRTRawRasterBand\">";
    if (hasNoData) vrt << "<NoDataValue>" << noData << "</NoDataValue>";
    // Finds the machine's byte order: a 16-bit 1 has 1 as its first byte on a little-endian
    // machine and 0 on a big-endian one. The grid's file is thus declared to hold floats in native
    // order.
    const uint16_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    // Describes a file without header or row padding: cells 4 bytes apart and rows width * 4 bytes
    // apart, so 1,000 columns give a line offset of 4,000. The product is taken in 64 bits.
    vrt << "<SourceFilename relativeToVRT=\"0\">" << XmlEscaped(grid.path()) << "</SourceFilename>"
        << "<ImageOffset>0</ImageOffset><PixelOffset>4</PixelOffset>"
        << "<LineOffset>" << uint64_t{grid.width()} * sizeof(float) << "</LineOffset>"
        << "<ByteOrder>" << (first == 1 ? "LSB" : "MSB") << "</ByteOrder>"
        << "</VRTRasterBand></VRTDataset>";
    return vrt.str();
}

// Lets GDAL work out the output grid, then edits the text of the resulting virtual dataset. The
// source's size is needed for the scales, so the source must be open throughout.
bool planWarp(void* source, const WarpOptions& options, WarpPlan& plan) {
    const auto sourceDs = static_cast<GDALDatasetH>(source);
    GDALDatasetH sources[] = {sourceDs};
    int usageError = FALSE;
    // With -of VRT no cell is warped here: GDAL computes the size and georeference and returns a
    // dataset that warps when read. The empty name means that no file is written.
    GdalDataset planned(GDALWarp("", nullptr, 1, sources, options.get(), &usageError));
    if (!planned) return false;
    const int width = GDALGetRasterXSize(planned.get());
    const int height = GDALGetRasterYSize(planned.get());
    double geoTransform[6];
    // The list belongs to the planned dataset and is valid while that is open.
    char** xml = GDALGetMetadata(planned.get(), "xml:VRT");
    if (width < 1 || height < 1 || GDALGetGeoTransform(planned.get(), geoTransform) != CE_None ||
        !xml || !xml[0]) {
        // GDAL itself may have reported nothing at this point; raising the error through CPLError
        // gives the caller's GdalErrorTrap a reason to show.
        CPLError(CE_Failure, CPLE_AppDefined, "the warp gives no grid");
        return false;
    }
    XmlTree tree(CPLParseXMLString(xml[0]));
    // The leading "=" makes the search start at the top-level nodes themselves; without it only
    // their children would be looked at.
    CPLXMLNode* dataset = tree ? CPLGetXMLNode(tree.get(), "=VRTDataset") : nullptr;
    CPLXMLNode* warpOptions = dataset ? CPLGetXMLNode(dataset, "GDALWarpOptions") : nullptr;
    if (!warpOptions) {
        CPLError(CE_Failure, CPLE_AppDefined, "the warped dataset's text cannot be read");
        return false;
    }
    // Output cells over source cells, in floating point: a source 2,000 columns wide warped to
    // 1,000 gives 0.5. Integer division would give 0.
    addWarpOption(warpOptions, "XSCALE",
                  numberText(static_cast<double>(width) / GDALGetRasterXSize(sourceDs)));
    addWarpOption(warpOptions, "YSCALE",
                  numberText(static_cast<double>(height) / GDALGetRasterYSize(sourceDs)));
    std::string text = serialized(tree.get());
    if (text.empty()) return false;
    // The plan is written from here on, after the last step that can fail, so a false return
    // leaves it untouched.
    plan.vrt = std::move(text);
    plan.width = width;
    plan.height = height;
    std::copy(geoTransform, geoTransform + 6, plan.geoTransform);
    return true;
}

// Works on the text planWarp made, so it comes after it. Only the text changes: size and
// georeference stay, and a failure leaves the plan as it was.
bool readInBands(WarpPlan& plan, int rows) {
    XmlTree tree(CPLParseXMLString(plan.vrt.c_str()));
    CPLXMLNode* dataset = tree ? CPLGetXMLNode(tree.get(), "=VRTDataset") : nullptr;
    if (!dataset || rows < 1) return false;
    CPLSetXMLValue(dataset, "BlockXSize", std::to_string(plan.width).c_str());
    // A block is no taller than the dataset: 256 rows asked of a plan 100 rows high give blocks of
    // 100.
    CPLSetXMLValue(dataset, "BlockYSize", std::to_string(std::min(rows, plan.height)).c_str());
    std::string text = serialized(tree.get());
    if (text.empty()) return false;
    plan.vrt = std::move(text);
    return true;
}

VirtualFile::VirtualFile(std::string path, const std::string& text) : path_(std::move(path)) {
    VSILFILE* file = VSIFOpenL(path_.c_str(), "wb");
    if (!file) return;
    made_ = true;
    // With an item size of 1, VSIFWriteL returns the bytes written, so a short write leaves
    // written_ false. An empty text counts as written.
    written_ = VSIFWriteL(text.data(), 1, text.size(), file) == text.size();
    VSIFCloseL(file);
}

VirtualFile::~VirtualFile() {
    VSIUnlink(path_.c_str());
}

bool sameSystem(const OGRSpatialReference& a, const OGRSpatialReference& b) {
    // Axis order is relaxed for geographic systems, alone or as the base of a projected one; the
    // easting and northing order of a projected system still counts. GDAL reads the list up to its
    // null end.
    const char* criteria[] = {"CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS",
                              "IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", nullptr};
    return a.IsSame(&b, criteria);
}

void ensureInit() {
    // Threads that arrive during the set-up wait in call_once until it is done, so none goes on
    // with half the drivers registered.
    static std::once_flag once;
    std::call_once(once, [] {
        // Should anything in the process call GDALAllRegister later, these stay out too.
        if (!CPLGetConfigOption("GDAL_SKIP", nullptr)) {
            CPLSetConfigOption("GDAL_SKIP", "SDTS,ISO8211,OGR_SDTS");
        }
        // Systems GDAL writes as text for itself (a warped dataset's definition, the copy of
        // the transformation each of the warper's threads makes) as WKT2, which names datums as
        // PROJ's database does: WKT1's names ("North_American_Datum_1983") are looked up there
        // when read back, on each new thread, through the one database connection the process's
        // threads share, so that the warper's threads queued there a quarter of a second before
        // the first cell. The host's own texts name their format.
        if (!CPLGetConfigOption("OSR_WKT_FORMAT", nullptr)) {
            CPLSetConfigOption("OSR_WKT_FORMAT", "WKT2_2019");
        }
        GDALRegister_GTiff();
        // The warper and the mosaic read the host's own raw grids through virtual datasets.
        GDALRegister_VRT();
        // Previews: the DEM processing works on in-memory rasters and writes a PNG.
        GDALRegister_MEM();
        GDALRegister_PNG();
        // GDAL_SKIP acts when GDALAllRegister runs, so drivers registered before this point have
        // to be removed by hand. Deregistering comes first, or the driver manager would keep a
        // pointer to a destroyed driver.
        for (const char* name : {"SDTS", "ISO8211", "OGR_SDTS"}) {
            if (GDALDriverH driver = GDALGetDriverByName(name)) {
                GDALDeregisterDriver(driver);
                GDALDestroyDriver(driver);
            }
        }
        if (!CPLGetConfigOption("GDAL_CACHEMAX", nullptr)) {
            // GDALSetCacheMax64 takes bytes: 64 << 20 is 67,108,864.
            GDALSetCacheMax64(int64_t{64} << 20);
        }
    });
}

namespace {

// GDAL calls back through a plain C function, so the trap travels as the handler's user data,
// given when the handler was pushed.
void CPL_STDCALL trapHandler(CPLErr errorClass, CPLErrorNum, const char* message) {
    if (auto* trap = static_cast<GdalErrorTrap*>(CPLGetErrorHandlerUserData())) {
        trap->record_(static_cast<int>(errorClass), message);
    }
}

}  // namespace

GdalErrorTrap::GdalErrorTrap() {
    // The handler stack belongs to the calling thread and is popped from the top, so a trap must
    // end on the thread that made it, in reverse order of creation. A local variable keeps both
    // rules.
    CPLPushErrorHandlerEx(trapHandler, this);
}

GdalErrorTrap::~GdalErrorTrap() {
    CPLPopErrorHandler();
}

void GdalErrorTrap::record_(int errorClass, const char* message) {
    // GDAL's classes rise from debug through warning to failure and fatal; those below CE_Failure
    // are dropped. A failure without a message is stored as "", so failed() still turns true.
    if (errorClass >= CE_Failure) failures_.emplace_back(message ? message : "");
}

std::string GdalErrorTrap::text() const {
    // Failures "a", "" and "b" give "a; b". The fallback also comes back when nothing failed, so
    // ask failed() first.
    std::string out;
    for (const std::string& f : failures_) {
        if (f.empty()) continue;
        if (!out.empty()) out += "; ";
        out += f;
    }
    return out.empty() ? "unknown GDAL error" : out;
}

// Errors are swallowed by the trap, so "" is the sole sign of failure. The text also serves as a
// cache key in definitionOf and isUsable, which is why its format is fixed here instead of
// following GDAL's configuration.
std::string toWkt(const OGRSpatialReference& srs) {
    if (srs.IsEmpty()) return {};
    const char* options[] = {"FORMAT=WKT2_2019", "MULTILINE=NO", nullptr};
    char* text = nullptr;
    std::string out;
    GdalErrorTrap trap;
    if (srs.exportToWkt(&text, options) == OGRERR_NONE && text) out = text;
    // GDAL may have allocated the text even when the export reports an error, so it is freed on
    // both paths.
    CPLFree(text);
    return out;
}

bool fromWkt(const std::string& wkt, OGRSpatialReference& srs) {
    // Cleared before anything is read, so that a false return leaves srs empty instead of holding
    // the previous system.
    srs.Clear();
    if (wkt.empty()) return false;
    GdalErrorTrap trap;
    if (const int code = engine::RegistryCode(wkt)) {
        // A reference to the registry's system.
        if (srs.importFromEPSG(code) != OGRERR_NONE || srs.IsEmpty()) {
            srs.Clear();
            return false;
        }
        srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        return true;
    }
    if (srs.importFromWkt(wkt.c_str()) != OGRERR_NONE || srs.IsEmpty()) {
        srs.Clear();
        return false;
    }
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // WKT names the EPSG code of the whole system only, not those of its parts (datum,
    // ellipsoid, base system); GDAL's own exports (the GeoTIFF keys, WKT1) then search PROJ's
    // database for the parts by name, some 2,000 statements on a thread whose PROJ context is
    // new. The registry's system, when it is this one under the same name, names every part.
    // Stricter than sameSystem (axis order counts), as the text's system is replaced by it.
    if (const int code = epsgCodeOf(srs)) {
        OGRSpatialReference registered;
        if (registered.importFromEPSG(code) == OGRERR_NONE) {
            // IsSame compares the axis mappings too unless told otherwise, as it is not here; both
            // systems need the same mapping or they would not match.
            registered.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            const char* name = srs.GetName();
            const char* registeredName = registered.GetName();
            const char* criteria[] = {"CRITERION=EQUIVALENT", nullptr};
            if (name && registeredName && std::strcmp(name, registeredName) == 0 &&
                srs.IsSame(&registered, criteria)) {
                srs = registered;
            }
        }
    }
    return true;
}

std::string definitionOf(const OGRSpatialReference& srs) {
    std::string wkt = toWkt(srs);
    const int code = epsgCodeOf(srs);
    // Without an EPSG code there is nothing in the registry to compare with, so the text itself is
    // the definition.
    if (wkt.empty() || code == 0) return wkt;
    // The registry's system under the same name, equivalent axis order included (the test
    // fromWkt makes when it reads a text naming its code); worked out once per text.
    static engine::SystemCacheOf<bool> registered;
    // The text alone is enough as key, since the code is read from the same system. A "no" is
    // stored like a "yes", so a system that differs from the registry's is compared once too.
    const bool isRegistered = registered.resolve(wkt, [&srs, code] {
        GdalErrorTrap trap;
        OGRSpatialReference system;
        if (system.importFromEPSG(code) != OGRERR_NONE) return false;
        const char* name = srs.GetName();
        const char* registryName = system.GetName();
        // The system itself: how data axes map onto it is not part of it.
        const char* criteria[] = {"CRITERION=EQUIVALENT",
                                  "IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", nullptr};
        return name && registryName && std::strcmp(name, registryName) == 0 &&
               srs.IsSame(&system, criteria);
    });
    // A text carrying code 32633, with the registry's name and an equivalent definition, becomes
    // the reference to 32633; the same text under another name stays WKT.
    return isRegistered ? engine::RegistryReference(code) : wkt;
}

void identifyEpsg(OGRSpatialReference& srs) {
    if (srs.IsEmpty() || srs.GetAuthorityCode(nullptr)) return;
    GdalErrorTrap trap;
    int count = 0;
    int* confidence = nullptr;
    // GDAL returns candidates, best confidence first, and they may be mere near misses. Each is
    // therefore tested with sameSystem, and the first EPSG one that passes is taken.
    OGRSpatialReferenceH* matches = srs.FindMatches(nullptr, &count, &confidence);
    for (int i = 0; i < count; ++i) {
        const OGRSpatialReference* match = OGRSpatialReference::FromHandle(matches[i]);
        const char* authority = match->GetAuthorityName(nullptr);
        if (authority && EQUAL(authority, "EPSG") && sameSystem(srs, *match)) {
            // Copied because the match belongs to the array freed below. The axis mapping is set
            // again afterwards, as the copy brings the match's own.
            srs = *match;
            srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            break;
        }
    }
    OSRFreeSRSArray(matches);
    CPLFree(confidence);
}

namespace {

// Tries the system out instead of inspecting its parameters: PROJ must build the transformation
// from its geographic base and carry one point through it.
bool checkUsable(const OGRSpatialReference& srs) {
    GdalErrorTrap trap;
    // A copy, so the caller's axis mapping stays as it is. With the traditional order on both
    // sides, x is the longitude and y the latitude.
    OGRSpatialReference source(srs);
    source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRSpatialReference> geographic(source.CloneGeogCS());
    if (!geographic) return false;
    geographic->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> forward(
        OGRCreateCoordinateTransformation(geographic.get(), &source));
    if (!forward || trap.failed()) return false;
    // The projection's origin is the point most surely inside its domain: for UTM zone 33N that is
    // longitude 15, latitude 0. A parameter the method lacks counts as 0, and a geographic system
    // is tried at 0, 0.
    double x = source.IsProjected() ? source.GetProjParm(SRS_PP_CENTRAL_MERIDIAN, 0.0) : 0.0;
    double y = source.IsProjected() ? source.GetProjParm(SRS_PP_LATITUDE_OF_ORIGIN, 0.0) : 0.0;
    return forward->Transform(1, &x, &y) && !trap.failed();
}

}  // namespace

bool isUsable(const OGRSpatialReference& srs) {
    if (srs.IsEmpty()) return false;
    // Other kinds, such as geocentric or purely vertical systems, are refused before PROJ is
    // asked.
    if (!srs.IsGeographic() && !srs.IsProjected()) return false;
    const std::string key = toWkt(srs);
    // A system that can't be written as text has no key. Storing its answer under "" would hand it
    // to other such systems, so it is worked out on each call.
    if (key.empty()) return checkUsable(srs);
    static engine::SystemCacheOf<bool> usable;
    return usable.resolve(key, [&] { return checkUsable(srs); });
}

std::string nameOf(const OGRSpatialReference& srs) {
    if (srs.IsEmpty()) return {};
    const char* name = srs.GetName();
    // "unnamed" and "unknown", in upper or lower case, are placeholders and count as no name.
    if (name && *name && !EQUAL(name, "unnamed") && !EQUAL(name, "unknown")) return name;
    // GDAL leaves systems read from a clause without an EPSG equivalent unnamed: name them
    // after their datum (and projection method).
    const char* datum = srs.GetAttrValue("DATUM");
    std::string out = datum && *datum ? datum : "unnamed";
    if (srs.IsProjected()) {
        const char* method = srs.GetAttrValue("PROJECTION");
        out += std::string(" / ") + (method && *method ? method : "unnamed projection");
    }
    return out;
}

int epsgCodeOf(const OGRSpatialReference& srs) {
    // Null asks for the authority of the system as a whole; the code of its datum or ellipsoid is
    // not returned in its place.
    const char* authority = srs.GetAuthorityName(nullptr);
    const char* code = srs.GetAuthorityCode(nullptr);
    if (!authority || !code || !EQUAL(authority, "EPSG")) return 0;
    // A code that doesn't start with a number gives 0, the same answer as no code.
    return std::atoi(code);
}

namespace {

// Little-endian reads inside a buffer; false past its end.
bool read16(const std::vector<uint8_t>& b, uint64_t at, uint16_t& v) {
    // Offsets come from 32-bit fields widened to 64 bits, so adding to them can't wrap around and
    // slip past the test.
    if (at + 2 > b.size()) return false;
    v = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
    return true;
}
bool read32(const std::vector<uint8_t>& b, uint64_t at, uint32_t& v) {
    if (at + 4 > b.size()) return false;
    v = 0;
    // Goes from the highest byte down, so bytes 78 56 34 12 (hex) give 0x12345678 on a machine of
    // either byte order.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | b[at + i];
    return true;
}

// Copies the GeoKey tags out of the first directory of a classic little-endian TIFF.
bool parseGeoKeys(const std::vector<uint8_t>& file, engine::GeoKeys& out) {
    uint32_t ifd = 0;
    uint16_t entries = 0;
    // The first two bytes "II" mark little-endian order, and bytes 4 to 7 hold the offset of the
    // first directory, which opens with its 16-bit entry count.
    if (file.size() < 8 || file[0] != 'I' || file[1] != 'I' || !read32(file, 4, ifd) ||
        !read16(file, ifd, entries)) {
        return false;
    }
    for (uint16_t e = 0; e < entries; ++e) {
        // Entries of 12 bytes follow the 2-byte count: in a directory at offset 8, entry 2 starts
        // at 8 + 2 + 24 = 34.
        const uint64_t at = ifd + 2 + uint64_t{e} * 12;
        uint16_t tag = 0, type = 0;
        uint32_t count = 0, value = 0;
        if (!read16(file, at, tag) || !read16(file, at + 2, type) || !read32(file, at + 4, count) ||
            !read32(file, at + 8, value)) {
            return false;
        }
        // Sizes of the TIFF types copied below: 2 bytes for SHORT (3), 8 for DOUBLE (12), 1 for
        // ASCII (2). Other types also count as 1, which affects just the bounds test, as their
        // values are not copied.
        const uint64_t unit = type == 3 ? 2 : type == 12 ? 8 : 1;
        const uint64_t bytes = unit * count;
        // TIFF keeps a value of up to 4 bytes in the entry itself and otherwise stores its offset
        // there: 2 shorts are inline, 16 shorts (32 bytes) lie elsewhere.
        const uint64_t where = bytes <= 4 ? at + 8 : value;
        // Has to precede the resizes below: it bounds count by the file's size, so a wild count
        // can neither allocate gigabytes nor be read past the end.
        if (where + bytes > file.size()) return false;
        if (tag == 34735 && type == 3) {
            out.directory.resize(count);
            for (uint32_t i = 0; i < count; ++i)
                read16(file, where + 2 * i, out.directory[i]);
        } else if (tag == 34736 && type == 12) {
            out.doubles.resize(count);
            std::memcpy(out.doubles.data(), file.data() + where, 8 * size_t{count});
        } else if (tag == 34737 && type == 2) {
            out.ascii.assign(reinterpret_cast<const char*>(file.data() + where), count);
            // TIFF counts the closing NUL of an ASCII value in its length; it is taken off so that
            // the string holds the text alone.
            while (!out.ascii.empty() && out.ascii.back() == '\0')
                out.ascii.pop_back();
        }
    }
    return true;
}

// Has GDAL write a one-cell GeoTIFF in memory with the system set, then reads the GeoKey tags back
// out of its bytes. The keys are thus GDAL's own choice, not a copy of its rules.
bool writeGeoKeys(const std::string& wkt, int verticalCode, engine::GeoKeys& out) {
    ensureInit();
    GdalErrorTrap trap;
    OGRSpatialReference srs;
    if (!wkt.empty() && !fromWkt(wkt, srs)) return false;
    if (!wkt.empty() && verticalCode != 0) {
        OGRSpatialReference compound;
        if (!compoundSystem(srs, verticalCode, compound)) return false;
        srs = compound;
    }
    // SystemCacheOf computes different keys at the same time, so each call needs a file name of
    // its own; a shared one would mix the tags of two systems.
    static std::atomic<unsigned> serial{0};
    const std::string name = "/vsimem/zl-geokeys-" + std::to_string(++serial) + ".tif";
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    if (!driver) return false;
    GDALDatasetH dataset = GDALCreate(driver, name.c_str(), 1, 1, 1, GDT_Float32, nullptr);
    if (!dataset) return false;
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    GDALSetGeoTransform(dataset, geoTransform);
    if (!wkt.empty()) GDALSetSpatialRef(dataset, OGRSpatialReference::ToHandle(&srs));
    // Closing makes GDAL finish the file, so the bytes are fetched after it.
    GDALClose(dataset);
    vsi_l_offset length = 0;
    // FALSE leaves the buffer with /vsimem, so the bytes are copied before VSIUnlink frees them.
    GByte* bytes = VSIGetMemFileBuffer(name.c_str(), &length, FALSE);
    std::vector<uint8_t> file;
    if (bytes) file.assign(bytes, bytes + length);
    VSIUnlink(name.c_str());
    return !trap.failed() && parseGeoKeys(file, out);
}

// The first item creates the root. Later ones are linked straight behind tail, which keeps their
// order without walking the list, so root and tail must be passed on unchanged from call to call.
void appendItem(CPLXMLNode*& root, CPLXMLNode*& tail, const std::string& name,
                const std::string& value, bool band, const char* role) {
    // As GDAL's GeoTIFF writer: the value is escaped once here and once more when the tree is
    // written out, and GDAL undoes both when it reads the tag.
    CPLXMLNode* item = CPLCreateXMLNode(nullptr, CXT_Element, "Item");
    CPLCreateXMLNode(CPLCreateXMLNode(item, CXT_Attribute, "name"), CXT_Text, name.c_str());
    // Samples count from 0, so "0" is band 1.
    if (band) CPLCreateXMLNode(CPLCreateXMLNode(item, CXT_Attribute, "sample"), CXT_Text, "0");
    if (role) CPLCreateXMLNode(CPLCreateXMLNode(item, CXT_Attribute, "role"), CXT_Text, role);
    char* escaped = CPLEscapeString(value.c_str(), -1, CPLES_XML);
    CPLCreateXMLNode(item, CXT_Text, escaped);
    CPLFree(escaped);
    if (!root) root = CPLCreateXMLNode(nullptr, CXT_Element, "GDALMetadata");
    if (tail) {
        tail->psNext = item;
    } else {
        root->psChild = item;
    }
    tail = item;
}

// GDAL keeps metadata lists sorted by key, case-insensitively, the last value of a key winning.
MetadataItems sortedItems(const MetadataItems& items) {
    MetadataItems sorted;
    for (const auto& item : items) {
        auto same = std::find_if(sorted.begin(), sorted.end(), [&](const auto& s) {
            return EQUAL(s.first.c_str(), item.first.c_str());
        });
        // The first spelling of a key stays and the last value wins: b=1, A=2, B=3 give A=2, b=3.
        // No equal keys are left for the sort.
        if (same != sorted.end()) {
            same->second = item.second;
        } else {
            sorted.push_back(item);
        }
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return STRCASECMP(a.first.c_str(), b.first.c_str()) < 0;
    });
    return sorted;
}

}  // namespace

bool compoundSystem(const OGRSpatialReference& horizontal, int verticalCode,
                    OGRSpatialReference& out) {
    // Cleared before horizontal is looked at, so out must be a different object; passing the same
    // one would empty the input and return false.
    out.Clear();
    if (horizontal.IsEmpty() || horizontal.IsCompound()) return false;
    GdalErrorTrap trap;
    OGRSpatialReference vertical;
    // The import succeeds for other kinds of EPSG system too, such as the geographic 4326, hence
    // the second test.
    if (vertical.importFromEPSG(verticalCode) != OGRERR_NONE || !vertical.IsVertical()) {
        return false;
    }
    const std::string name = nameOf(horizontal) + " + " + nameOf(vertical);
    if (out.SetCompoundCS(name.c_str(), &horizontal, &vertical) != OGRERR_NONE) {
        out.Clear();
        return false;
    }
    out.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return true;
}

bool geoKeyTagsFor(const std::string& wkt, engine::GeoKeys& out, int verticalCode) {
    // What GDAL writes for a system depends on its text and vertical code alone: worked out
    // once per process. WKT holds no NUL, so the key is unambiguous.
    static engine::SystemCacheOf<std::pair<bool, engine::GeoKeys>> cache;
    // Without a horizontal system the vertical code has no effect, so it is set to 0 and such
    // calls share one entry.
    const int vertical = wkt.empty() ? 0 : verticalCode;
    std::string key = wkt;
    if (vertical != 0) key += '\0' + std::to_string(vertical);
    // The flag is stored beside the tags, so a failure is remembered too and not tried again; out
    // is left alone in that case.
    const std::pair<bool, engine::GeoKeys> found = cache.resolve(key, [&] {
        engine::GeoKeys tags;
        const bool ok = writeGeoKeys(wkt, vertical, tags);
        return std::make_pair(ok, std::move(tags));
    });
    if (found.first) out = found.second;
    return found.first;
}

bool splitCompound(const std::string& wkt, std::string& horizontalWkt, int& verticalCode,
                   std::string& verticalName) {
    GdalErrorTrap trap;
    OGRSpatialReference srs;
    if (!fromWkt(wkt, srs)) return false;
    verticalCode = 0;
    verticalName.clear();
    if (!srs.IsCompound()) {
        // The definition goes back as it came, so a registry reference stays one. The horizontal
        // part of a compound is returned as WKT2 instead.
        horizontalWkt = wkt;
        return true;
    }
    // GDAL's WKT1 view of a compound system: COMPD_CS[name, PROJCS|GEOGCS[...], VERT_CS[...]].
    const char* verticalAuthority = srs.GetAuthorityName("VERT_CS");
    const char* code = srs.GetAuthorityCode("VERT_CS");
    // A vertical part from another authority, or with no code, leaves 0 here; its name is still
    // reported below.
    if (verticalAuthority && code && EQUAL(verticalAuthority, "EPSG")) {
        verticalCode = std::atoi(code);
    }
    if (const char* name = srs.GetAttrValue("VERT_CS")) verticalName = name;
    // StripVertical changes the object in place, so it works on a copy.
    OGRSpatialReference horizontal(srs);
    if (horizontal.StripVertical() != OGRERR_NONE) return false;
    // A projected system without an EPSG code reads back from a GeoTIFF under the compound's
    // name ("WGS 66 / UTM zone 13N + NAVD88 height"): it gets its own back.
    const std::string suffix = " + " + verticalName;
    const char* name = horizontal.GetName();
    const std::string horizontalName = name ? name : "";
    // The name must be longer than the suffix, so that something remains: taking the 16 characters
    // of " + NAVD88 height" off the example's 37 leaves "WGS 66 / UTM zone 13N".
    if (horizontal.IsProjected() && !verticalName.empty() &&
        horizontalName.size() > suffix.size() &&
        horizontalName.compare(horizontalName.size() - suffix.size(), suffix.size(), suffix) == 0) {
        horizontal.SetProjCS(
            horizontalName.substr(0, horizontalName.size() - suffix.size()).c_str());
    }
    horizontalWkt = toWkt(horizontal);
    return !horizontalWkt.empty();
}

std::string gdalMetadataXml(const MetadataItems& datasetItems, const MetadataItems& bandItems,
                            const std::string& unitType, const std::string& description) {
    CPLXMLNode* root = nullptr;
    CPLXMLNode* tail = nullptr;
    // Dataset items, band items, unit type and description share one root and tail, so they follow
    // each other in this order; each of the two lists is sorted on its own.
    for (const auto& [name, value] : sortedItems(datasetItems)) {
        appendItem(root, tail, name, value, false, nullptr);
    }
    for (const auto& [name, value] : sortedItems(bandItems)) {
        appendItem(root, tail, name, value, true, nullptr);
    }
    if (!unitType.empty()) appendItem(root, tail, "UNITTYPE", unitType, true, "unittype");
    if (!description.empty()) {
        appendItem(root, tail, "DESCRIPTION", description, true, "description");
    }
    // The root is made with the first item, so null means that nothing was recorded.
    if (!root) return {};
    char* text = CPLSerializeXMLTree(root);
    std::string xml = text ? text : "";
    CPLFree(text);
    CPLDestroyXMLNode(root);
    return xml;
}

namespace {

// Holds no state and just forwards, so one instance can serve all threads. Note that geoKeyTagsFor
// takes out before the vertical code.
class GdalCogEncoding : public engine::CogEncoding {
public:
    bool geoKeys(const std::string& wkt, int verticalCode, engine::GeoKeys& out) const override {
        return geoKeyTagsFor(wkt, out, verticalCode);
    }
    std::string metadataXml(const engine::MetadataItems& datasetItems,
                            const engine::MetadataItems& bandItems, const std::string& unitType,
                            const std::string& description) const override {
        return gdalMetadataXml(datasetItems, bandItems, unitType, description);
    }
};

}  // namespace

const CogEncoding& GdalHalfImp::cogEncoding() const {
    return gdalCogEncoding();
}

const CogEncoding& gdalCogEncoding() {
    // Made on the first call, once even if threads race for it, and kept to the end of the
    // process, so callers may hold on to the reference.
    static const GdalCogEncoding encoding;
    return encoding;
}

}  // namespace engine
