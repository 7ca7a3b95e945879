// The warp kernel's transformation through PROJ: output pixel → the output system (its
// geotransform) → the source system (a PROJ operation, run backwards) → source pixel (the
// inverse of the source's geotransform), as GDAL's exact transformer (gdalwarp -et 0) goes.
// Compiled into engine_warp_proj, which links PROJ: only the GDAL half and the tests use it;
// the kernel itself needs neither GDAL nor PROJ.
//
// Each thread that transforms takes a PROJ context and a copy of the operation of its own from
// a pool (PROJ's objects serve one thread at a time), kept until the transformer goes.
#pragma once

#include <memory>
#include <string>

#include "engine/warp/PointTransformer.h"

namespace engine {

class ProjTransformer final : public PointTransformer {
public:
    // operation: from the source system to the output's, as PROJ reads it (a pipeline string,
    // or the WKT or PROJJSON of a coordinate operation), in both systems' own axis order (what
    // GDAL's warper takes as its COORDINATE_OPERATION); the two systems' WKT say that order.
    // Throws std::runtime_error naming what PROJ cannot read, std::invalid_argument for a
    // source geotransform without an inverse.
    static std::unique_ptr<ProjTransformer> fromOperation(const std::string& operation,
                                                          const std::string& sourceWkt,
                                                          const std::string& outputWkt,
                                                          const double sourceGeoTransform[6],
                                                          const double outputGeoTransform[6]);

    // PROJ's own choice of operation between the two systems for the source grid's area
    // (proj_create_crs_to_crs, as GDAL's warper makes it when it is given none); a compound
    // system counts by its horizontal part. sourceWidth and sourceHeight give the area. Throws
    // as above.
    static std::unique_ptr<ProjTransformer> fromSystems(const std::string& sourceWkt,
                                                        const std::string& outputWkt,
                                                        const double sourceGeoTransform[6],
                                                        const double outputGeoTransform[6],
                                                        int sourceWidth, int sourceHeight);

    ~ProjTransformer() override;
    ProjTransformer(const ProjTransformer&) = delete;
    ProjTransformer& operator=(const ProjTransformer&) = delete;

    void transform(size_t n, double* x, double* y, uint8_t* ok) const override;

    struct Imp;

private:
    explicit ProjTransformer(std::unique_ptr<Imp> imp);
    std::unique_ptr<Imp> imp_;
};

}  // namespace engine
