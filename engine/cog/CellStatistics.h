// Inside the COG engine: statistics of the valid cells of a grid (not the no-data value, not NaN):
// count, minimum, maximum, mean and the population standard deviation, as GDAL reports them.
// Parts are gathered separately (a tile each, on any thread) and merged in a fixed order, so
// the result does not depend on which thread gathered what. Plain values; nothing can fail.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

struct CellStatistics {
    uint64_t cellCount = 0;   // every cell looked at, valid or not
    uint64_t validCount = 0;  // cells that count
    double minimum = 0.0;     // meaningful only when validCount > 0
    double maximum = 0.0;
    double mean = 0.0;
    double squaredDeviations = 0.0;  // sum of (value - mean)^2 over the valid cells

    // Adds the columns x rows cells starting at cells, rows stride floats apart. Cells equal to
    // noData (when hasNoData) and NaN cells are counted as cells but not as valid.
    void add(const float* cells, size_t stride, uint32_t columns, uint32_t rows, bool hasNoData,
             float noData);
    // Adds the cells that other counted (Chan's pairwise update).
    void merge(const CellStatistics& other);

    double standardDeviation() const;  // population; 0 without valid cells
    double validPercent() const;       // 100 * valid / cells; 0 without cells
};

}  // namespace engine
