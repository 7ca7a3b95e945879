/*
 * Derives a north-up GDAL geotransform from the centres of a grid's edge cells. Each axis is sized
 * separately, with 0.0 meaning "still unknown" until a fallback fills it, so the origin is
 * computed last.
 */
#include "engine/grid/Georeference.h"

#include <cmath>

namespace engine {

namespace {

// Cell size along one axis from the extent of the cell centres; 0 when it cannot be derived.
double axisCellSize(double low, double high, uint32_t cells) {
    // A single centre has no spacing, and cells - 1 would divide by zero.
    if (cells < 2) return 0.0;
    const double size = (high - low) / static_cast<double>(cells - 1);
    return std::isfinite(size) && size > 0.0 ? size : 0.0;
}

double usableSize(double size) {
    return std::isfinite(size) && size > 0.0 ? size : 0.0;
}

}  // namespace

void GeoTransformOfExtent(const CellCentres& box, uint32_t width, uint32_t height,
                          double statedCellX, double statedCellY, double geoTransform[6]) {
    double cellX = axisCellSize(box.west, box.east, width);
    double cellY = axisCellSize(box.south, box.north, height);
    if (cellX == 0.0) cellX = usableSize(statedCellX);
    if (cellY == 0.0) cellY = usableSize(statedCellY);
    if (cellX == 0.0) cellX = cellY;
    if (cellY == 0.0) cellY = cellX;
    // After the two swaps cellX is 0 only if both sizes are unknown.
    if (cellX == 0.0) cellX = cellY = 1.0;
    // Centres 100 to 130 over 4 cells give size 10 and origin 95.
    geoTransform[0] = box.west - cellX / 2.0;
    geoTransform[1] = cellX;
    geoTransform[2] = 0.0;
    geoTransform[3] = box.north + cellY / 2.0;
    geoTransform[4] = 0.0;
    geoTransform[5] = -cellY;
}

}  // namespace engine
