// The GDAL half of the host: what needs GDAL or PROJ (systems the host does not know by itself,
// a typed target system, comparing two systems, reprojection, reading a GeoTIFF back, the
// mosaic's planning and warped members, previews), in a library of the project's own,
// libZlHostGdal, loaded the first time one of them is needed. A plain import, info, batch
// without a target and a mosaic of one system never load it, so they start without GDAL's and
// PROJ's hundred libraries.
//
// The library is looked for beside libZlHost (the file this code is in), by the name the
// build gives it, and stays loaded for the life of the process. A library that is missing, is
// not one or is of another build is a ZlHostLibraryException at that first need, naming the
// file and the loader's reason; a later need tries again. Thread-safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "host/MapSystem.h"
#include "host/ZlCoordinateOperation.h"
#include "host/products/ZlMosaic.h"

class CoorSys;
class GeoCoorSys;
class PrjCoorSys;
class Projection;
class ZlCogEncoding;
class ZlGridLayer;
class ZlStopFlag;
struct RasterFileInfo;
struct ZlMosaicImp;

class ZlGdalServices {
public:
    // The version of this interface; the library is refused unless it was built with it.
    static constexpr unsigned kVersion = 3;

    // The services, loading the library on the first call.
    static const ZlGdalServices& get();

    virtual ~ZlGdalServices() = default;

    // Systems. Each fills the records as GeoCoorSys::SetWkt, PrjCoorSys::SetWkt and
    // MapInfoPrjConvertor::SetPrjFromMapInfo describe it, for what the host does not know.
    virtual bool readClause(const std::string& clause, GeoCoorSys& geo, PrjCoorSys& prj) const = 0;
    virtual bool readGeographic(const std::string& definition, GeoCoorSys& out) const = 0;
    virtual bool readProjected(const std::string& definition, PrjCoorSys& out) const = 0;
    virtual MapSystem makeMapSystem(const std::string& text) const = 0;
    // CoorSysDisplayName of a definition the host does not know (a compound one included).
    virtual std::string displayName(const std::string& definition) const = 0;
    // The WKT2 of the registry's system of that code ("" when there is none); the text lives
    // as long as the process.
    virtual const std::string& registryWkt(int code) const = 0;
    // ReprojectionNet::Compatibility of two systems given by their definitions.
    virtual uint32_t compatibility(const std::string& source, const std::string& target) const = 0;
    // ZlCoordinateOperationFor.
    virtual ZlCoordinateOperation coordinateOperation(const std::string& sourceWkt,
                                                      const std::string& targetWkt,
                                                      const double geoTransform[6], uint32_t width,
                                                      uint32_t height) const = 0;
    // The COG encoding of systems the host does not know (GeoKeys from GDAL's own writer).
    virtual const ZlCogEncoding& cogEncoding() const = 0;

    // ReprojectionNet::Reproject: progress, lastError and lastFailure are the tool's.
    virtual ZlGridLayer* reproject(ZlGridLayer* layer, const std::wstring& directory,
                                   CoorSys* target, Projection* targetProjection, int method,
                                   ZlStopFlag* stop, std::atomic<double>& progress,
                                   std::string& lastError,
                                   std::exception_ptr& lastFailure) const = 0;

    // ReadRasterFileInfo, ZlWritePreview and the mosaic's plan (ZlMosaic's constructor).
    virtual bool readRasterFileInfo(const std::wstring& path, RasterFileInfo& out) const = 0;
    virtual bool writePreview(const std::string& geotiff, const std::string& path, uint32_t maxSide,
                              uint32_t* width, uint32_t* height,
                              const std::atomic<bool>* stop) const = 0;
    virtual std::unique_ptr<ZlMosaicImp> planMosaic(std::vector<ZlMosaic::Member> members,
                                                    const ZlMosaic::Options& options,
                                                    const std::atomic<bool>* stop) const = 0;
};

// The library's one entry point, an extern "C" function of this name and type: its services
// when it was built with version, else null.
using ZlGdalServicesEntry = const ZlGdalServices* (*)(unsigned version);
constexpr const char* kZlGdalServicesEntry = "zl_gdal_services";
