// Inside the COG engine: one overview level computed while the rows of the level above it stream
// past, with GDAL's AVERAGE resampling as its GeoTIFF overviews apply it. A destination cell covers
// the source interval [i * r, (i + 1) * r) on each axis, r being source size / destination size
// of that axis; each source cell weighs the product of its overlaps on the two axes; cells equal
// to the no-data value and NaN cells are left out and the weights of the rest renormalised. A
// cell without any valid source gets the no-data value (NaN without one). Sums are taken in
// double in GDAL's order (source rows, then columns), so results equal GDAL's to float rounding.
// Holds only the rows of the destination being summed (two or three of them), and what each
// column covers; what each row covers is worked out as the row opens, so that no memory goes by
// the grid's height. Not thread-safe: one feeder at a time. Nothing can fail but allocation.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class OverviewLevel {
public:
    OverviewLevel(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t width, uint32_t height,
                  bool hasNoData, float noData);

    // Takes the next source row (sourceWidth cells, rows in order from 0) and calls emit with
    // every destination row it completes, in order; the row passed to emit is valid only
    // during the call. Rows past the source's height are ignored.
    void push(const float* sourceRow, const std::function<void(const float*)>& emit);

private:
    struct Span {
        uint32_t first = 0;    // first source index
        uint32_t count = 0;    // source cells covered
        uint32_t weights = 0;  // index of the first weight in the weight table
    };
    struct RowSum {
        uint32_t row = 0;
        uint32_t first = 0;            // first source row covered
        uint32_t count = 0;            // source rows covered
        std::vector<double> overlaps;  // the weight of each of them
        std::vector<double> sum;
        std::vector<double> weight;
    };

    // What destination index i of size covers of sourceSize: its span, its weights appended to
    // weights (the span's weights index: where they start).
    static Span span_(uint32_t sourceSize, uint32_t size, uint32_t i, std::vector<double>& weights);
    static std::vector<Span> spans_(uint32_t sourceSize, uint32_t size,
                                    std::vector<double>& weights);
    // The first source index destination index i of size covers.
    static uint32_t firstOf_(uint32_t sourceSize, uint32_t size, uint32_t i);
    void openRow_(uint32_t row);

    uint32_t sourceWidth_;
    uint32_t sourceHeight_;
    uint32_t width_;
    uint32_t height_;
    bool hasNoData_;
    float noData_;
    bool halving_;  // every destination column covers two whole source columns
    // Each weight table comes before the spans that fill it.
    std::vector<double> columnWeights_;
    std::vector<Span> columns_;

    uint32_t nextSource_ = 0;   // index of the next source row
    uint32_t nextOpen_ = 0;     // first destination row not yet opened
    std::vector<RowSum> open_;  // destination rows being summed, oldest first
    std::vector<RowSum> spare_;
    std::vector<float> out_;
};

}  // namespace engine
