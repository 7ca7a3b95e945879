/*
 * Shrinks a raster by weighted averaging, one source row at a time. The constructor works out once
 * what each destination column covers. push() then opens the destination rows that the arriving
 * row reaches, adds it to the open rows it overlaps and hands over those whose last source row has
 * been taken. Columns and rows share the arithmetic of span_(), and the buffers of finished rows
 * go to a spare list from which openRow_() takes them again.
 */
#include "engine/cog/OverviewLevel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

OverviewLevel::OverviewLevel(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t width,
                             uint32_t height, bool hasNoData, float noData)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      width_(width),
      height_(height),
      hasNoData_(hasNoData),
      noData_(noData),
      halving_(sourceWidth == 2 * uint64_t{width}),
      columnWeights_(),
      columns_(spans_(sourceWidth, width, columnWeights_)),
      out_(width) {}

uint32_t OverviewLevel::firstOf_(uint32_t sourceSize, uint32_t size, uint32_t i) {
    const double ratio = static_cast<double>(sourceSize) / size;
    // The small tolerance keeps a boundary that rounding put just beside a cell edge on it.
    return static_cast<uint32_t>(i * ratio + 1e-8);
}

// With 5 source cells onto 3, the ratio is 5/3 and index 1 covers 1.67 to 3.33: first is 1, last
// is 4, and the weights are 0.33, 1 and 0.33.
OverviewLevel::Span OverviewLevel::span_(uint32_t sourceSize, uint32_t size, uint32_t i,
                                         std::vector<double>& weights) {
    const double ratio = static_cast<double>(sourceSize) / size;
    const double start = i * ratio;
    const double end = (i + 1) * ratio;
    const uint32_t first = firstOf_(sourceSize, size, i);
    // Same tolerance as in firstOf_(): an end that rounding leaves a hair above a whole number
    // must not pull in one more source cell.
    auto last = static_cast<uint32_t>(std::ceil(end - 1e-8));
    if (last <= first) last = first + 1;
    last = std::min(last, sourceSize);
    Span span;
    span.first = first;
    span.count = last - first;
    span.weights = static_cast<uint32_t>(weights.size());
    for (uint32_t s = first; s < last; ++s) {
        const double overlap = std::min(s + 1.0, end) - std::max(static_cast<double>(s), start);
        weights.push_back(std::clamp(overlap, 0.0, 1.0));
    }
    return span;
}

std::vector<OverviewLevel::Span> OverviewLevel::spans_(uint32_t sourceSize, uint32_t size,
                                                       std::vector<double>& weights) {
    std::vector<Span> spans(size);
    for (uint32_t i = 0; i < size; ++i)
        spans[i] = span_(sourceSize, size, i, weights);
    return spans;
}

void OverviewLevel::openRow_(uint32_t row) {
    RowSum sum;
    if (!spare_.empty()) {
        sum = std::move(spare_.back());
        spare_.pop_back();
    }
    sum.row = row;
    // span_() appends, so a recycled row's old overlaps must go first; push() indexes them from 0.
    sum.overlaps.clear();
    const Span span = span_(sourceHeight_, height_, row, sum.overlaps);
    sum.first = span.first;
    sum.count = span.count;
    sum.sum.assign(width_, 0.0);
    sum.weight.assign(width_, 0.0);
    open_.push_back(std::move(sum));
}

void OverviewLevel::push(const float* source, const std::function<void(const float*)>& emit) {
    if (nextSource_ >= sourceHeight_) return;
    const uint32_t s = nextSource_++;
    // With 5 rows onto 3, source row 1 counts for destination rows 0 and 1, so row 1 opens while
    // row 0 is still being summed.
    while (nextOpen_ < height_ && firstOf_(sourceHeight_, height_, nextOpen_) <= s)
        openRow_(nextOpen_++);

    const float noData = noData_;
    const bool hasNoData = hasNoData_;
    auto valid = [&](float v) { return !std::isnan(v) && !(hasNoData && v == noData); };
    for (RowSum& acc : open_) {
        if (s < acc.first || s >= acc.first + acc.count) continue;
        const double wy = acc.overlaps[s - acc.first];
        double* sum = acc.sum.data();
        double* weight = acc.weight.data();
        // When halving, the column weights are exactly 1, so the row's weight alone is enough.
        if (halving_) {
            for (uint32_t i = 0; i < width_; ++i) {
                const float a = source[2 * i];
                const float b = source[2 * i + 1];
                if (valid(a)) sum[i] += a * wy, weight[i] += wy;
                if (valid(b)) sum[i] += b * wy, weight[i] += wy;
            }
        } else {
            for (uint32_t i = 0; i < width_; ++i) {
                const Span& col = columns_[i];
                const double* wx = columnWeights_.data() + col.weights;
                for (uint32_t k = 0; k < col.count; ++k) {
                    const float v = source[col.first + k];
                    if (!valid(v)) continue;
                    const double w = wx[k] * wy;
                    sum[i] += v * w;
                    weight[i] += w;
                }
            }
        }
    }

    const float empty = hasNoData ? noData : std::numeric_limits<float>::quiet_NaN();
    while (!open_.empty()) {
        RowSum& oldest = open_.front();
        // Rows finish in the order they were opened, so the first one still waiting for source
        // rows ends the search.
        if (oldest.first + oldest.count > s + 1) break;
        for (uint32_t i = 0; i < width_; ++i) {
            // Dividing by the weight gathered, not the full weight, leaves empty cells out: 2, 4,
            // 6 and an empty cell of equal weight give 12 / 3 = 4.
            out_[i] = oldest.weight[i] > 0.0 ? static_cast<float>(oldest.sum[i] / oldest.weight[i])
                                             : empty;
        }
        emit(out_.data());
        spare_.push_back(std::move(oldest));
        open_.erase(open_.begin());
    }
}

}  // namespace engine
