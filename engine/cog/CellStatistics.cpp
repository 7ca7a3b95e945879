/*
 * Gathers the statistics of a grid part by part. add() works out a block on its own and passes it
 * to merge(), which combines two sets from their counts, means and squared deviations without
 * seeing the cells again. The deviation and the percentage are derived from those sums when asked
 * for.
 */
#include "engine/cog/CellStatistics.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A no-data value of NaN needs no case of its own, since NaN cells are refused first.
bool counts(float v, bool hasNoData, float noData) {
    return !std::isnan(v) && !(hasNoData && v == noData);
}

}  // namespace

void CellStatistics::add(const float* cells, size_t stride, uint32_t columns, uint32_t rows,
                         bool hasNoData, float noData) {
    // Two passes over the part (it is small and in cache): the sum gives the part's mean, then
    // the deviations from it, which keeps the variance exact to double rounding.
    CellStatistics part;
    // Widened before multiplying, as the product could overflow 32 bits.
    part.cellCount = uint64_t{columns} * rows;
    double sum = 0.0;
    // The infinities make the first valid cell set both bounds; they are not stored when no cell
    // is valid.
    double lo = HUGE_VAL;
    double hi = -HUGE_VAL;
    uint64_t valid = 0;
    for (uint32_t r = 0; r < rows; ++r) {
        const float* row = cells + r * stride;
        for (uint32_t c = 0; c < columns; ++c) {
            const float v = row[c];
            if (!counts(v, hasNoData, noData)) continue;
            ++valid;
            sum += v;
            lo = std::min(lo, double{v});
            hi = std::max(hi, double{v});
        }
    }
    part.validCount = valid;
    if (valid > 0) {
        part.minimum = lo;
        part.maximum = hi;
        part.mean = sum / static_cast<double>(valid);
        double squares = 0.0;
        for (uint32_t r = 0; r < rows; ++r) {
            const float* row = cells + r * stride;
            for (uint32_t c = 0; c < columns; ++c) {
                const float v = row[c];
                if (!counts(v, hasNoData, noData)) continue;
                const double d = v - part.mean;
                squares += d * d;
            }
        }
        part.squaredDeviations = squares;
    }
    merge(part);
}

void CellStatistics::merge(const CellStatistics& other) {
    cellCount += other.cellCount;
    if (other.validCount == 0) return;
    if (validCount == 0) {
        // The total already includes both sides, so it is saved from the assignment that takes
        // over other's values.
        const uint64_t cells = cellCount;
        *this = other;
        cellCount = cells;
        return;
    }
    const double n = static_cast<double>(validCount);
    const double m = static_cast<double>(other.validCount);
    // Taken before the mean moves, as both updates need the old distance. Merging {1, 3} (mean 2,
    // squares 2) with {5}: delta is 3, the mean becomes 2 + 3 * 1 / 3 = 3 and the squares 2 + 0 +
    // 9 * 2 * 1 / 3 = 8.
    const double delta = other.mean - mean;
    mean += delta * m / (n + m);
    squaredDeviations += other.squaredDeviations + delta * delta * n * m / (n + m);
    minimum = std::min(minimum, other.minimum);
    maximum = std::max(maximum, other.maximum);
    validCount += other.validCount;
}

double CellStatistics::standardDeviation() const {
    if (validCount == 0) return 0.0;
    return std::sqrt(squaredDeviations / static_cast<double>(validCount));
}

double CellStatistics::validPercent() const {
    if (cellCount == 0) return 0.0;
    return 100.0 * static_cast<double>(validCount) / static_cast<double>(cellCount);
}

}  // namespace engine
