/*
 * Composes the mosaic band by band from the members' grids and feeds the bands to a GeoTIFF
 * writer. Each band starts as void and has the members painted over it, so memory stays bounded by
 * the band and the rows of one member, not by the size of the mosaic. The writing sets the system
 * and metadata first, then hands over the bands from top to bottom, checks that some cell holds a
 * height, and only then finishes the file and records it. A stop is looked for between members and
 * between bands.
 */
#include "engine/mosaic/MosaicWriting.h"

#include <algorithm>

#include "base/StopFlag.h"
#include "base/TaskText.h"
#include "base/ZlReprojectionImpossibleException.h"
#include "engine/TaskTexts.h"
#include "engine/cog/CogWriter.h"
#include "engine/crs/CoordinateOperation.h"
#include "engine/grid/GridMetadata.h"
#include "engine/grid/RawGrid.h"
#include "engine/mosaic/MosaicLayout.h"
#include "engine/services/FileProfile.h"
#include "engine/services/WrittenFiles.h"

namespace engine {

namespace {

// Rows composed at a time: one row of tiles, fewer for a mosaic so wide that a band would take
// more than kBandBytes.
constexpr uint32_t kBandRows = 128;
constexpr size_t kBandBytes = size_t{32} << 20;

}  // namespace

// The rows of a band are what fits into the byte limit, held between 1 and 128 and never above the
// height. A width of 10,000 would allow 838 rows and gets 128; a width of 100,000 gets 83. Width
// and height must be at least 1.
ComposedBands::ComposedBands(const std::vector<MosaicMember>& members, const MosaicLayout& layout,
                             float noData, base::StopFlag* stop)
    : members_(members), layout_(layout), noData_(noData), stop_(stop) {
    rows_ = static_cast<uint32_t>(
        std::clamp<size_t>(kBandBytes / (size_t{layout.width} * sizeof(float)), 1,
                           std::min(kBandRows, layout.height)));
    // Rounds up, so a remainder gets a band of its own: 300 rows at 128 a band make 3 bands, the
    // last with 44 rows.
    bands_ = (layout.height + rows_ - 1) / rows_;
    band_.resize(size_t{layout.width} * rows_);
}

// Composes band b in the one shared buffer, so the pointer returned holds only until the next
// call; null means a stop, with the band half painted.
const float* ComposedBands::take(uint32_t b) {
    const int64_t top = int64_t{b} * rows_;
    const int64_t bottom = std::min<int64_t>(top + rows_, layout_.height);
    const size_t width = layout_.width;
    // Clears what the band before left behind; a shorter last band clears and uses only its own
    // rows.
    std::fill(band_.begin(), band_.begin() + static_cast<ptrdiff_t>((bottom - top) * width),
              noData_);
    // Painted from last to first, so where members overlap the first in the list lies on top.
    for (size_t i = members_.size(); i-- > 0;) {
        if (base::StopRequested(stop_)) return nullptr;
        const MosaicWindow& w = layout_.windows[i];
        const int64_t first = std::max(top, w.row);
        const int64_t last = std::min(bottom, w.row + w.rows);
        // Clips the window to the mosaic; signed numbers are needed as a window may start left of
        // it or above. A window of 8 columns at -3 covers columns 0 to 4, and copying starts 3
        // cells into each of the member's rows.
        const int64_t left = std::max<int64_t>(0, w.column);
        const int64_t right = std::min<int64_t>(static_cast<int64_t>(width), w.column + w.columns);
        if (first >= last || left >= right) continue;
        const RawGrid& grid = *members_[i].cells;
        const size_t across = grid.width();
        // Whole rows of the member are read, even when only part of their width is used, so
        // offsets into this buffer step by the member's own width.
        member_.resize(across * static_cast<size_t>(last - first));
        grid.readRows(static_cast<uint32_t>(first - w.row), static_cast<uint32_t>(last - first),
                      member_.data());
        for (int64_t row = first; row < last; ++row) {
            const float* from = member_.data() + static_cast<size_t>(row - first) * across +
                                static_cast<size_t>(left - w.column);
            float* to =
                band_.data() + static_cast<size_t>(row - top) * width + static_cast<size_t>(left);
            for (int64_t c = 0, n = right - left; c < n; ++c) {
                // A void is not copied, so a member on top lets the heights of those below show
                // through its gaps.
                if (from[c] != noData_) to[c] = from[c];
            }
        }
    }
    return band_.data();
}

// Returns false when stopped and true once the file is finished; validPercent is set only if all
// bands were written and at least one cell is valid.
bool WriteMosaic(const std::string& path, const MosaicLayout& layout,
                 const std::vector<MosaicMember>& members, const std::string& crsWkt,
                 const std::string& crsName, const GridMetadata& metadata,
                 const std::string& datumShifts, const ImportOptions::Encoding& encoding,
                 base::TaskText* description, std::atomic<double>* progress, base::StopFlag* stop,
                 double& validPercent, double progressFrom) {
    const auto stopped = [stop] { return base::StopRequested(stop); };
    const uint32_t width = layout.width;
    const uint32_t height = layout.height;
    const CogProfile profile = FileProfile(width, height, layout.geoTransform, encoding);
    CogWriter writer(path, profile, FileEncoding());
    writer.setCrs(crsWkt);
    // A copy, since the caller's metadata is const; the same copy goes into the file and into the
    // record, so the two agree.
    GridMetadata recorded = metadata;
    recorded.set(CoordinateOperation::kMetadataItem, datumShifts);
    writer.setMetadata(recorded);

    // A stop returns with the writer unfinished: it empties the destination as it goes.
    {
        // The inner block frees the band buffers before the file is finished.
        ComposedBands bands(members, layout, encoding.noData, stop);
        const uint32_t count = bands.bands();
        for (uint32_t b = 0; b < count; ++b) {
            if (stopped()) return false;
            const float* cells = bands.take(b);
            if (!cells) return false;
            const uint32_t row = b * bands.rows();
            writer.writeRows(row, std::min(bands.rows(), height - row), cells);
            // Scales the bands into what is left above progressFrom: starting from 40, three bands
            // report 60, 80 and 100.
            if (progress) progress->store(progressFrom + (100.0 - progressFrom) * (b + 1) / count);
        }
    }
    if (stopped()) return false;
    const uint64_t valid = writer.validCells();
    const uint64_t cells = uint64_t{width} * height;
    // Tested before finish, so a mosaic of nothing but voids never becomes a finished file.
    if (valid == 0) {
        throw ZlReprojectionImpossibleException(
            "none of the mosaic's " + std::to_string(cells) +
            " cells holds an elevation: the transfers hold only voids where they fall on its grid");
    }
    validPercent = 100.0 * static_cast<double>(valid) / static_cast<double>(cells);
    // The writer sets the progress to 0 as it starts.
    if (description) description->set(kTaskWritingFile);
    if (!writer.finish(profile.computeOverviews, progress, stop)) return false;
    // Reached only after finish has succeeded, so a stopped file is never recorded.
    WrittenFiles::Record(path, writer, profile.computeOverviews, recorded, crsName);
    return true;
}

}  // namespace engine
