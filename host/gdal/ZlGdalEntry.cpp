// The GDAL half's one entry point: its services, for the lean host that loaded it.
#include "host/gdal/ZlGdal.h"
#include "host/gdal/ZlGdalHalf.h"
#include "host/gdal/ZlGdalServices.h"
#include "host/products/ZlMosaicPlan.h"

namespace {

// Forwards each service call to the function of the same name in zl_gdal, so a host can reach the
// GDAL code through one table of virtual functions. The host calls the exported C function with
// its interface version, gets the single shared object or null, and makes its later calls through
// that pointer. The class holds no data of its own; what is remembered between calls lives behind
// the zl_gdal functions.
class Services : public ZlGdalServices {
public:
    bool readClause(const std::string& clause, GeoCoorSys& geo, PrjCoorSys& prj) const override {
        // The zl_gdal:: prefix is needed here and below: a bare readClause would find this member
        // first and call itself without end.
        return zl_gdal::readClause(clause, geo, prj);
    }
    bool readGeographic(const std::string& definition, GeoCoorSys& out) const override {
        return zl_gdal::readGeographic(definition, out);
    }
    bool readProjected(const std::string& definition, PrjCoorSys& out) const override {
        return zl_gdal::readProjected(definition, out);
    }
    MapSystem makeMapSystem(const std::string& text) const override {
        return zl_gdal::makeMapSystem(text);
    }
    std::string displayName(const std::string& definition) const override {
        return zl_gdal::displayName(definition);
    }
    const std::string& registryWkt(int code) const override { return zl_gdal::registryWkt(code); }
    uint32_t compatibility(const std::string& source, const std::string& target) const override {
        return zl_gdal::compatibility(source, target);
    }
    ZlCoordinateOperation coordinateOperation(const std::string& sourceWkt,
                                              const std::string& targetWkt,
                                              const double geoTransform[6], uint32_t width,
                                              uint32_t height) const override {
        // The result is looked up by both definitions, the six numbers and the size; a zero width
        // or height yields a default-constructed operation.
        return zl_gdal::coordinateOperation(sourceWkt, targetWkt, geoTransform, width, height);
    }
    const ZlCogEncoding& cogEncoding() const override { return zl_gdal::cogEncoding(); }
    ZlGridLayer* reproject(ZlGridLayer* layer, const std::wstring& directory, CoorSys* target,
                           Projection* targetProjection, int method, ZlStopFlag* stop,
                           std::atomic<double>& progress, std::string& lastError,
                           std::exception_ptr& lastFailure) const override {
        return zl_gdal::reproject(layer, directory, target, targetProjection, method, stop,
                                  progress, lastError, lastFailure);
    }
    bool readRasterFileInfo(const std::wstring& path, RasterFileInfo& out) const override {
        return zl_gdal::readRasterFileInfo(path, out);
    }
    bool writePreview(const std::string& geotiff, const std::string& path, uint32_t maxSide,
                      uint32_t* width, uint32_t* height,
                      const std::atomic<bool>* stop) const override {
        return zl_gdal::writePreview(geotiff, path, maxSide, width, height, stop);
    }
    std::unique_ptr<ZlMosaicImp> planMosaic(std::vector<ZlMosaic::Member> members,
                                            const ZlMosaic::Options& options,
                                            const std::atomic<bool>* stop) const override {
        // Moving spares a second copy of the list; members must not be read afterwards.
        return zl_gdal::planMosaic(std::move(members), options, stop);
    }
};

}  // namespace

// C linkage keeps the symbol name unmangled, and default visibility exports it even when the
// library is built with hidden symbols.
extern "C" __attribute__((visibility("default"))) const ZlGdalServices* zl_gdal_services(
    unsigned version) {
    static const Services services;
    // The version is compared before any virtual call, since a differing interface could shift the
    // table's slots: kVersion + 1 gets null. The object is static, so callers must not delete it.
    return version == ZlGdalServices::kVersion ? &services : nullptr;
}
