// Inside the GDAL half (libZlHostGdal): the one implementation of the engine's port to GDAL and
// PROJ (GdalHalf, which says what each member does), its members defined in the files of this
// room by concern: systems (GdalSystems.cpp, GdalTargetSystem.cpp, GdalCoordinateOperation.cpp,
// Gdal.cpp), grids (GdalReprojection.cpp, GdalMosaic.cpp, GdalPreview.cpp,
// GdalRasterFileInfo.cpp). GdalHalfEntry.cpp hands it to the engine.
#pragma once

#include "engine/services/GdalHalf.h"

namespace engine {

class GdalHalfImp final : public GdalHalf {
public:
    bool readClause(const std::string& clause, SystemRecord& geo, SystemRecord& prj) const override;
    bool readGeographic(const std::string& definition, SystemRecord& out) const override;
    bool readProjected(const std::string& definition, SystemRecord& out) const override;
    TargetSystem readTarget(const std::string& text) const override;
    std::string displayName(const std::string& definition) const override;
    const std::string& registryWkt(int code) const override;
    uint32_t compareSystems(const std::string& source, const std::string& target) const override;
    bool readableSystem(const std::string& definition) const override;
    bool sameSystem(const std::string& a, const std::string& b) const override;
    std::string usableDefinition(const std::string& text) const override;
    CoordinateOperation coordinateOperation(const std::string& sourceWkt,
                                            const std::string& targetWkt,
                                            const double geoTransform[6], uint32_t width,
                                            uint32_t height) const override;
    const CogEncoding& cogEncoding() const override;

    std::string reproject(const ReprojectionJob& job, base::StopFlag* stop,
                          std::atomic<double>& progress) const override;
    void warpedFootprint(const PlacedGrid& grid, const std::string& target,
                         const std::string& targetName, const std::string& pipeline,
                         double footprint[4], double& cellSize) const override;
    bool warpOnto(const PlacedGrid& grid, const std::string& target, const std::string& targetName,
                  const std::string& pipeline, Resampling resampling, double west, double north,
                  double cellX, double cellY, float noData, RawGrid& out,
                  const WarpWatch& watch) const override;
    bool writePreview(const std::string& geotiff, const std::string& path, uint32_t maxSide,
                      uint32_t* width, uint32_t* height,
                      const std::atomic<bool>* stop) const override;
    bool readRasterFileInfo(const std::wstring& path, RasterFileInfo& out) const override;
};

// True when PROJ knows an operation between the horizontal parts of the two systems that runs
// with the grids installed (a ballpark one included).
bool hasOperation(const std::string& sourceWkt, const std::string& targetWkt);
// The operation always worked out for the grid's own area (coordinateOperation reuses the
// choice made for grids that the pair's operations meet alike); for the tests.
CoordinateOperation coordinateOperationForArea(const std::string& sourceWkt,
                                               const std::string& targetWkt,
                                               const double geoTransform[6], uint32_t width,
                                               uint32_t height);

}  // namespace engine
