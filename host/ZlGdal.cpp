/*
 * Wraps the GDAL calls the host needs: one-time setup, progress and stop relaying, error
 * collection, and the reading, identifying and naming of coordinate systems. An ErrorTrap placed
 * around calls that may fail collects their errors instead of letting GDAL print them. Systems
 * leaving fromWkt, or replaced in identifyEpsg, use the traditional axis order, so x is longitude
 * or easting whatever the EPSG definition says.
 */
#include "host/ZlGdal.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <gdal_frmts.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "host/ZlSystemCache.h"
#include "host/ZlTestSeams.h"

namespace zl_gdal {

// Can be called before each use of GDAL and from several threads: call_once runs the setup once,
// and the other callers wait until it is done.
void ensureInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Should anything in the process call GDALAllRegister later, these stay out too.
        if (!CPLGetConfigOption("GDAL_SKIP", nullptr)) {
            CPLSetConfigOption("GDAL_SKIP", "SDTS,ISO8211,OGR_SDTS");
        }
        // Registers the GeoTIFF driver alone, not GDAL's whole set.
        GDALRegister_GTiff();
        for (const char* name : {"SDTS", "ISO8211", "OGR_SDTS"}) {
            if (GDALDriverH driver = GDALGetDriverByName(name)) {
                // Deregistered before it is destroyed, so the driver manager keeps no pointer to a
                // freed driver.
                GDALDeregisterDriver(driver);
                GDALDestroyDriver(driver);
            }
        }
        // 64 << 20 bytes is 64 MiB. A GDAL_CACHEMAX already set, also in the environment, takes
        // precedence.
        if (!CPLGetConfigOption("GDAL_CACHEMAX", nullptr)) {
            GDALSetCacheMax64(int64_t{64} << 20);
        }
    });
}

// Has the signature of a GDAL progress callback, with data pointing to a ProgressRelay that must
// outlive the operation. FALSE makes GDAL abandon its work, and relay->stopped lets the caller
// tell a requested stop from a failure.
int relayProgress(double fraction, const char*, void* data) {
    auto* relay = static_cast<ProgressRelay*>(data);
    ZlTestSeams::observeProgress_(fraction);
    if (relay->stop && relay->stop->load()) {
        relay->stopped = true;
        return FALSE;
    }
    // GDAL's fractions can overshoot 1 by rounding; the scale's ends are firm.
    fraction = std::clamp(fraction, 0.0, 1.0);
    // With a scale of 50, a fraction of 0.5 stores 25.
    if (relay->progress) relay->progress->store(fraction * relay->scale);
    return TRUE;
}

namespace {

void CPL_STDCALL trapHandler(CPLErr errorClass, CPLErrorNum, const char* message) {
    if (auto* trap = static_cast<ErrorTrap*>(CPLGetErrorHandlerUserData())) {
        trap->record_(static_cast<int>(errorClass), message);
    }
}

}  // namespace

ErrorTrap::ErrorTrap() {
    // GDAL keeps its handler stack per thread, so a trap sees errors raised on its own thread
    // only. It must be destroyed on that thread, and nested traps in reverse order, because the
    // destructor pops whichever handler is on top.
    CPLPushErrorHandlerEx(trapHandler, this);
}

ErrorTrap::~ErrorTrap() {
    CPLPopErrorHandler();
}

void ErrorTrap::record_(int errorClass, const char* message) {
    // Warnings and debug messages rank below CE_Failure and are dropped. A failure without a
    // message is still stored, as an empty string.
    if (errorClass >= CE_Failure) failures_.emplace_back(message ? message : "");
}

// Two failures read "first; second". Empty ones are skipped, and the fallback text covers the case
// where nothing is left.
std::string ErrorTrap::text() const {
    std::string out;
    for (const std::string& f : failures_) {
        if (f.empty()) continue;
        if (!out.empty()) out += "; ";
        out += f;
    }
    return out.empty() ? "unknown GDAL error" : out;
}

// Gives "" for an empty system or a failed export. The text is one line of WKT2, which isUsable
// also takes as its cache key.
std::string toWkt(const OGRSpatialReference& srs) {
    if (srs.IsEmpty()) return {};
    const char* options[] = {"FORMAT=WKT2_2019", "MULTILINE=NO", nullptr};
    char* text = nullptr;
    std::string out;
    ErrorTrap trap;
    if (srs.exportToWkt(&text, options) == OGRERR_NONE && text) out = text;
    // Freed on failure too, since the export may have allocated text before it failed; CPLFree
    // accepts null.
    CPLFree(text);
    return out;
}

// On false, srs is left empty rather than half read.
bool fromWkt(const std::string& wkt, OGRSpatialReference& srs) {
    srs.Clear();
    if (wkt.empty()) return false;
    ErrorTrap trap;
    if (srs.importFromWkt(wkt.c_str()) != OGRERR_NONE || srs.IsEmpty()) {
        srs.Clear();
        return false;
    }
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // WKT names the EPSG code of the whole system only, not those of its parts (datum,
    // ellipsoid, base system); GDAL's own exports (the GeoTIFF keys, WKT1) then search PROJ's
    // database for the parts by name, some 2,000 statements on a thread whose PROJ context is
    // new. The registry's system, when it is this one under the same name, names every part.
    if (const int code = epsgCodeOf(srs)) {
        OGRSpatialReference registered;
        if (registered.importFromEPSG(code) == OGRERR_NONE) {
            // Set before the comparison, because IsSame also compares the axis mapping unless told
            // otherwise, and the copy below carries it into srs.
            registered.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            const char* name = srs.GetName();
            const char* registeredName = registered.GetName();
            const char* criteria[] = {"CRITERION=EQUIVALENT", nullptr};
            // The code alone is not enough: a WKT can carry an EPSG code with altered parameters.
            // If name or definition differs, the system stays as it was read.
            if (name && registeredName && std::strcmp(name, registeredName) == 0 &&
                srs.IsSame(&registered, criteria)) {
                srs = registered;
            }
        }
    }
    return true;
}

// Gives a system without an authority code the EPSG definition it equals, if there is one, and
// otherwise leaves it unchanged.
void identifyEpsg(OGRSpatialReference& srs) {
    if (srs.IsEmpty() || srs.GetAuthorityCode(nullptr)) return;
    ErrorTrap trap;
    int count = 0;
    int* confidence = nullptr;
    OGRSpatialReferenceH* matches = srs.FindMatches(nullptr, &count, &confidence);
    // Tolerates latitude and longitude being swapped in geographic systems, as many definitions
    // differ from EPSG's in that alone.
    const char* criteria[] = {"CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS",
                              "IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", nullptr};
    for (int i = 0; i < count; ++i) {
        const OGRSpatialReference* match = OGRSpatialReference::FromHandle(matches[i]);
        const char* authority = match->GetAuthorityName(nullptr);
        // FindMatches also returns mere likenesses, so its confidence values are ignored and
        // IsSame decides.
        if (authority && EQUAL(authority, "EPSG") && srs.IsSame(match, criteria)) {
            // Copies the match, because the array that owns it is freed below.
            srs = *match;
            srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
            break;
        }
    }
    OSRFreeSRSArray(matches);
    CPLFree(confidence);
}

namespace {

// Tests a system by projecting one point from its own geographic system: the central meridian and
// latitude of origin, where a projection is normally defined, or 0, 0 for a geographic system.
bool checkUsable(const OGRSpatialReference& srs) {
    ErrorTrap trap;
    OGRSpatialReference source(srs);
    source.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRSpatialReference> geographic(source.CloneGeogCS());
    if (!geographic) return false;
    geographic->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> forward(
        OGRCreateCoordinateTransformation(geographic.get(), &source));
    // The trap is asked as well as the pointer, so an error reported along with a usable-looking
    // object still counts as failure.
    if (!forward || trap.failed()) return false;
    double x = source.IsProjected() ? source.GetProjParm(SRS_PP_CENTRAL_MERIDIAN, 0.0) : 0.0;
    double y = source.IsProjected() ? source.GetProjParm(SRS_PP_LATITUDE_OF_ORIGIN, 0.0) : 0.0;
    return forward->Transform(1, &x, &y) && !trap.failed();
}

}  // namespace

bool isUsable(const OGRSpatialReference& srs) {
    if (srs.IsEmpty()) return false;
    if (!srs.IsGeographic() && !srs.IsProjected()) return false;
    const std::string key = toWkt(srs);
    // Systems that cannot be exported would all share the key "", so each is checked directly
    // instead of through the cache.
    if (key.empty()) return checkUsable(srs);
    static T_SystemCache<bool> usable;
    return usable.resolve(key, [&] { return checkUsable(srs); });
}

// An unnamed projected system on the datum D with the method M becomes "D / M"; a geographic one
// is just "D".
std::string nameOf(const OGRSpatialReference& srs) {
    if (srs.IsEmpty()) return {};
    const char* name = srs.GetName();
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

// 0 stands for no EPSG code, which lets fromWkt use the result as a condition. Codes of other
// authorities also give 0, as their numbers mean something else.
int epsgCodeOf(const OGRSpatialReference& srs) {
    const char* authority = srs.GetAuthorityName(nullptr);
    const char* code = srs.GetAuthorityCode(nullptr);
    if (!authority || !code || !EQUAL(authority, "EPSG")) return 0;
    return std::atoi(code);
}

}  // namespace zl_gdal
