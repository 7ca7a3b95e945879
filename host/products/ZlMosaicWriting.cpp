/*
 * Composes a mosaic band by band and feeds it, top to bottom, to a single writer. ZlComposedBands
 * derives each band from its number and the layout's windows, using a band height fixed in the
 * constructor, from which ZlWriteMosaic also computes its row numbers. ZlWriteMosaic works with
 * any ZlMosaicBands: it sends all rows, checks that some cell is valid, and only then finishes and
 * records the file.
 */
#include "host/products/ZlMosaicWriting.h"

#include <algorithm>

#include "host/TaskTexts.h"
#include "host/ZlCoordinateOperation.h"
#include "host/ZlGridRules.h"
#include "host/ZlRawGrid.h"
#include "host/ZlTaskText.h"
#include "host/ZlWrittenFiles.h"
#include "host/base/ZlGridMetadata.h"
#include "host/base/ZlReprojectionImpossibleException.h"
#include "host/base/ZlStopFlag.h"
#include "host/cog/ZlCogWriter.h"
#include "host/cog/ZlTiling.h"
#include "host/products/ZlMosaicLayout.h"

namespace {

constexpr float kNoData = ZlGridRules::kNoData;
// Rows composed at a time: one row of tiles, fewer for a mosaic so wide that a band would take
// more than kBandBytes.
constexpr uint32_t kBandRows = 128;
constexpr size_t kBandBytes = size_t{32} << 20;

}  // namespace

ZlComposedBands::ZlComposedBands(const std::vector<ZlMosaic::Member>& members,
                                 const ZlMosaicLayout& layout, ZlStopFlag* stop)
    : members_(members), layout_(layout), stop_(stop) {
    // A width of 100000 takes 400000 bytes a row, so 83 rows fit; a width of 65536 or less allows
    // the full 128. The lower limit of 1 means that an extremely wide row may exceed kBandBytes.
    // The layout's width and height must be at least 1, for the division and for the clamp's
    // limits.
    rows_ = static_cast<uint32_t>(
        std::clamp<size_t>(kBandBytes / (size_t{layout.width} * sizeof(float)), 1,
                           std::min(kBandRows, layout.height)));
    // Rounds up so that a short last band counts: 300 rows in bands of 128 make 3, the last of 44.
    bands_ = (layout.height + rows_ - 1) / rows_;
    band_.resize(size_t{layout.width} * rows_);
}

const float* ZlComposedBands::take(uint32_t b) {
    const int64_t top = int64_t{b} * rows_;
    const int64_t bottom = std::min<int64_t>(top + rows_, layout_.height);
    const size_t width = layout_.width;
    std::fill(band_.begin(), band_.begin() + static_cast<ptrdiff_t>((bottom - top) * width),
              kNoData);
    // If members 0, 1 and 2 hold void, 5 and 7 at a cell, 7 is painted, 5 replaces it and the void
    // is skipped, leaving 5.
    for (size_t i = members_.size(); i-- > 0;) {
        if (ZlStopRequested(stop_)) return nullptr;
        const ZlMosaicWindow& w = layout_.windows[i];
        // The overlap of band and window, in mosaic rows. For band rows 128 to 256 and a window
        // starting at row 200 with 100 rows, it is 200 to 256, read from the member's rows 0 to
        // 55.
        const int64_t first = std::max(top, w.row);
        const int64_t last = std::min(bottom, w.row + w.rows);
        const int64_t left = std::max<int64_t>(0, w.column);
        const int64_t right = std::min<int64_t>(static_cast<int64_t>(width), w.column + w.columns);
        if (first >= last || left >= right) continue;
        const ZlRawGrid& grid = *members_[i].cells;
        const size_t across = grid.width();
        // Rows are read at the member's full width even when the window is clipped, so the copy
        // below steps by across and skips left - w.column cells.
        member_.resize(across * static_cast<size_t>(last - first));
        grid.readRows(static_cast<uint32_t>(first - w.row), static_cast<uint32_t>(last - first),
                      member_.data());
        for (int64_t row = first; row < last; ++row) {
            const float* from = member_.data() + static_cast<size_t>(row - first) * across +
                                static_cast<size_t>(left - w.column);
            float* to =
                band_.data() + static_cast<size_t>(row - top) * width + static_cast<size_t>(left);
            for (int64_t c = 0, n = right - left; c < n; ++c) {
                if (from[c] != kNoData) to[c] = from[c];
            }
        }
    }
    return band_.data();
}

bool ZlWriteMosaic(const std::string& path, const ZlMosaicLayout& layout, const std::string& crsWkt,
                   const std::string& crsName, const ZlGridMetadata& metadata,
                   const std::string& datumShifts, const ZlCogEncoding& encoding,
                   const std::function<std::unique_ptr<ZlMosaicBands>()>& openBands,
                   ZlTaskText* description, std::atomic<double>* progress, ZlStopFlag* stop,
                   double& validPercent, double progressFrom) {
    const auto stopped = [stop] { return ZlStopRequested(stop); };
    const uint32_t width = layout.width;
    const uint32_t height = layout.height;
    ZlCogProfile profile;
    profile.width = width;
    profile.height = height;
    profile.tileWidth = ZlTiling::tileSize(0, width);
    profile.tileHeight = ZlTiling::tileSize(0, height);
    std::copy(layout.geoTransform, layout.geoTransform + 6, profile.geoTransform);
    profile.hasNoData = true;
    profile.noData = ZlGridRules::kNoData;
    profile.computeOverviews = ZlGridRules::carriesPyramid(profile.width, profile.height);
    ZlCogWriter writer(path, profile, encoding);
    writer.setCrs(crsWkt);
    ZlGridMetadata recorded = metadata;
    recorded.set(ZlCoordinateOperation::kMetadataItem, datumShifts);
    writer.setMetadata(recorded);

    // A stop returns with the writer unfinished: it empties the destination as it goes.
    {
        // The bands live only in this block, so their buffers are released before the file is
        // finished.
        const std::unique_ptr<ZlMosaicBands> bands = openBands();
        const uint32_t count = bands->bands();
        for (uint32_t b = 0; b < count; ++b) {
            if (stopped()) return false;
            const float* cells = bands->take(b);
            if (!cells) return false;
            const uint32_t row = b * bands->rows();
            // The last band may be shorter: with 300 rows in bands of 128, band 2 starts at row
            // 256 and passes 44.
            writer.writeRows(row, std::min(bands->rows(), height - row), cells);
            if (progress) progress->store(progressFrom + (100.0 - progressFrom) * (b + 1) / count);
        }
    }
    // Tested before the count, so a stop after the last band returns false rather than reporting a
    // mosaic of voids.
    if (stopped()) return false;
    const uint64_t valid = writer.validCells();
    // Widened first: 100000 x 100000 cells would overflow 32 bits.
    const uint64_t cells = uint64_t{width} * height;
    if (valid == 0) {
        throw ZlReprojectionImpossibleException(
            "none of the mosaic's " + std::to_string(cells) +
            " cells holds an elevation: the transfers hold only voids where they fall on its grid");
    }
    validPercent = 100.0 * static_cast<double>(valid) / static_cast<double>(cells);
    // The writer sets the progress to 0 as it starts.
    if (description) description->set(kTaskWritingFile);
    // A stop here still leaves validPercent set, but the file is not recorded.
    if (!writer.finish(profile.computeOverviews, progress, stop)) return false;
    ZlWrittenFiles::Record(path, writer, profile.computeOverviews, recorded, crsName);
    return true;
}
