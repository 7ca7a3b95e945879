// Inside the GDAL half (libZlHostGdal): the implementations behind ZlGdalServices, each as the
// lean host's function of the same purpose describes it.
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
class ZlGridLayer;
class ZlStopFlag;
struct RasterFileInfo;
struct ZlMosaicImp;

namespace zl_gdal {

bool readClause(const std::string& clause, GeoCoorSys& geo, PrjCoorSys& prj);
bool readGeographic(const std::string& definition, GeoCoorSys& out);
bool readProjected(const std::string& definition, PrjCoorSys& out);
MapSystem makeMapSystem(const std::string& userText);
const std::string& registryWkt(int code);
std::string displayName(const std::string& definition);
uint32_t compatibility(const std::string& source, const std::string& target);
// True when PROJ knows an operation between the horizontal parts of the two systems that runs
// with the grids installed (a ballpark one included).
bool hasOperation(const std::string& sourceWkt, const std::string& targetWkt);
ZlCoordinateOperation coordinateOperation(const std::string& sourceWkt,
                                          const std::string& targetWkt,
                                          const double geoTransform[6], uint32_t width,
                                          uint32_t height);
// The same, always worked out for the grid's own area (coordinateOperation reuses the choice
// made for grids that the pair's operations meet alike); for the tests.
ZlCoordinateOperation coordinateOperationForArea(const std::string& sourceWkt,
                                                 const std::string& targetWkt,
                                                 const double geoTransform[6], uint32_t width,
                                                 uint32_t height);
ZlGridLayer* reproject(ZlGridLayer* layer, const std::wstring& directory, CoorSys* target,
                       Projection* targetProjection, int method, ZlStopFlag* stop,
                       std::atomic<double>& progress, std::string& lastError,
                       std::exception_ptr& lastFailure);
bool readRasterFileInfo(const std::wstring& path, RasterFileInfo& out);
bool writePreview(const std::string& geotiff, const std::string& path, uint32_t maxSide,
                  uint32_t* width, uint32_t* height, const std::atomic<bool>* stop);
std::unique_ptr<ZlMosaicImp> planMosaic(std::vector<ZlMosaic::Member> members,
                                        const ZlMosaic::Options& options,
                                        const std::atomic<bool>* stop);

}  // namespace zl_gdal
