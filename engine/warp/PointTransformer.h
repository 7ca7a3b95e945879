// Where an output grid's cells fall in a source grid: the warp kernel's view of a coordinate
// transformation. Positions are pixel coordinates, GDAL's convention: the grid's outer corner
// is (0, 0), pixel edges fall on whole numbers, so cell (column, row) spans [column, column + 1)
// and its centre is at column + 0.5.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

class PointTransformer {
public:
    virtual ~PointTransformer() = default;

    // Carries n output pixel positions (x[i], y[i]) to source pixel positions, in place.
    // ok[i] is set to 1 where point i has a position and to 0 where it has none (outside the
    // transformation's domain); x[i] and y[i] are then unspecified. Called from several threads
    // at once.
    virtual void transform(size_t n, double* x, double* y, uint8_t* ok) const = 0;
};

// Two grids in one coordinate system: output pixel → georeferenced → source pixel through the
// two geotransforms (GDAL's order: x0, dx, rotation, y0, rotation, dy).
class AffineTransformer final : public PointTransformer {
public:
    // Throws std::invalid_argument when the source geotransform cannot be inverted.
    AffineTransformer(const double sourceGeoTransform[6], const double outputGeoTransform[6]);
    void transform(size_t n, double* x, double* y, uint8_t* ok) const override;

private:
    double toSource_[6];  // output pixel → source pixel, in a geotransform's order
};

// The inverse of a geotransform, in the same order; false when it has none.
bool InvertGeoTransform(const double geoTransform[6], double inverse[6]);

}  // namespace engine
