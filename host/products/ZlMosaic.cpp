#include "host/products/ZlMosaic.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "host/CoorSysDisplayName.h"
#include "host/TaskTexts.h"
#include "host/ZlCoordinateOperation.h"
#include "host/ZlGeoTiffConventions.h"
#include "host/ZlGridRules.h"
#include "host/ZlRawGrid.h"
#include "host/ZlTaskText.h"
#include "host/base/ZlGridMetadata.h"
#include "host/base/ZlWriteFileException.h"
#include "host/gdal/ZlGdalServices.h"
#include "host/products/ZlMosaicLayout.h"
#include "host/products/ZlMosaicPlan.h"
#include "host/products/ZlMosaicWriting.h"

namespace {

constexpr float kNoData = ZlGridRules::kNoData;
// Rows composed at a time: one row of tiles, fewer for a mosaic so wide that a band would take
// more than kBandBytes.
constexpr uint32_t kBandRows = 128;
constexpr size_t kBandBytes = size_t{32} << 20;

// The mosaic's bands composed from the members' uncompressed rows: each band starts void, and
// the members, last first, paint their valid cells over it, so that a valid cell always beats
// a void and among valid cells the first member wins (the GDAL half's virtual dataset, read
// the same way). One band's buffer, reused.
class ComposedBands : public ZlMosaicBands {
public:
    ComposedBands(const std::vector<ZlMosaic::Member>& members, const ZlMosaicLayout& layout,
                  std::atomic<bool>* stop)
        : members_(members), layout_(layout), stop_(stop) {
        rows_ = static_cast<uint32_t>(
            std::clamp<size_t>(kBandBytes / (size_t{layout.width} * sizeof(float)), 1,
                               std::min(kBandRows, layout.height)));
        bands_ = (layout.height + rows_ - 1) / rows_;
        band_.resize(size_t{layout.width} * rows_);
    }

    uint32_t bands() const override { return bands_; }
    uint32_t rows() const override { return rows_; }

    const float* take(uint32_t b) override {
        const int64_t top = int64_t{b} * rows_;
        const int64_t bottom = std::min<int64_t>(top + rows_, layout_.height);
        const size_t width = layout_.width;
        std::fill(band_.begin(), band_.begin() + static_cast<ptrdiff_t>((bottom - top) * width),
                  kNoData);
        for (size_t i = members_.size(); i-- > 0;) {
            if (stop_ && stop_->load()) return nullptr;
            const ZlMosaicWindow& w = layout_.windows[i];
            const int64_t first = std::max(top, w.row);
            const int64_t last = std::min(bottom, w.row + w.rows);
            const int64_t left = std::max<int64_t>(0, w.column);
            const int64_t right =
                std::min<int64_t>(static_cast<int64_t>(width), w.column + w.columns);
            if (first >= last || left >= right) continue;
            const ZlRawGrid& grid = *members_[i].cells;
            const size_t across = grid.width();
            member_.resize(across * static_cast<size_t>(last - first));
            grid.readRows(static_cast<uint32_t>(first - w.row), static_cast<uint32_t>(last - first),
                          member_.data());
            for (int64_t row = first; row < last; ++row) {
                const float* from = member_.data() + static_cast<size_t>(row - first) * across +
                                    static_cast<size_t>(left - w.column);
                float* to = band_.data() + static_cast<size_t>(row - top) * width +
                            static_cast<size_t>(left);
                for (int64_t c = 0, n = right - left; c < n; ++c) {
                    if (from[c] != kNoData) to[c] = from[c];
                }
            }
        }
        return band_.data();
    }

private:
    const std::vector<ZlMosaic::Member>& members_;
    const ZlMosaicLayout& layout_;
    std::atomic<bool>* stop_;
    uint32_t rows_ = 1;
    uint32_t bands_ = 0;
    std::vector<float> band_;
    std::vector<float> member_;  // the rows of one member that fall in a band
};

// A mosaic of members in one system on one lattice, composed by the host itself: no GDAL.
struct HostMosaic : ZlMosaicImp {
    std::vector<ZlMosaic::Member> members;
    std::string crsWkt;
    std::string crsName;
    ZlMosaicLayout layout;
    bool written = false;
    double validPercent = 0.0;

    const std::string& planCrsName() const override { return crsName; }
    const double* planGeoTransform() const override { return layout.geoTransform; }
    size_t planSystemCount() const override { return 1; }
    size_t planResampledCount() const override { return 0; }
    bool planCellSizesDiffer() const override { return layout.cellSizesDiffer; }
    std::vector<std::pair<ZlCoordinateOperation, size_t>> planDatumShifts() const override {
        return {};
    }
    double writtenValidPercent() const override { return validPercent; }

    bool write(const std::string& path, const ZlGridMetadata& metadata, ZlTaskText* description,
               std::atomic<double>* progress, std::atomic<bool>* stop) override {
        if (written) throw ZlWriteFileException(path, "the mosaic was written already");
        written = true;
        if (description) description->set(kTaskMosaicking);
        if (progress) progress->store(0.0);
        const auto openBands = [&]() -> std::unique_ptr<ZlMosaicBands> {
            return std::make_unique<ComposedBands>(members, layout, stop);
        };
        return ZlWriteMosaic(path, layout, crsWkt, crsName, metadata, std::string(),
                             zl_geotiff::cogEncoding(), openBands, description, progress, stop,
                             validPercent);
    }
};

// The host's own plan when no member needs GDAL: no target system, every member on one
// registry system (or all on none), all of them on one lattice. Null otherwise: the GDAL half
// plans it (systems compared by their meaning, members warped).
std::unique_ptr<ZlMosaicImp> planByHost(std::vector<ZlMosaic::Member>& members,
                                        const ZlMosaic::Options& options) {
    if (members.empty() || !options.targetWkt.empty()) return nullptr;
    const std::string& system = members.front().crsWkt;
    if (!system.empty() && system.compare(0, 5, "EPSG:") != 0) return nullptr;
    for (const ZlMosaic::Member& m : members) {
        if (m.crsWkt != system) return nullptr;
    }
    const size_t n = members.size();
    std::vector<ZlMosaicBounds> footprints(n);
    for (size_t i = 0; i < n; ++i) {
        const ZlMosaic::Member& m = members[i];
        footprints[i] = ZlMosaicBoundsOf(m.geoTransform, m.cells->width(), m.cells->height());
    }
    ZlMosaicLayout layout = ZlLayOutMosaic(members, std::vector<bool>(n, true), footprints,
                                           std::vector<double>(n, 0.0), options);
    if (layout.resampledCount() > 0) return nullptr;
    auto mosaic = std::make_unique<HostMosaic>();
    mosaic->crsWkt = system;
    mosaic->crsName = system.empty() ? std::string() : CoorSysDisplayName(system);
    mosaic->layout = std::move(layout);
    mosaic->members = std::move(members);
    return mosaic;
}

}  // namespace

ZlMosaic::ZlMosaic(std::vector<Member> members, const Options& options)
    : imp_(planByHost(members, options)) {
    if (!imp_) imp_ = ZlGdalServices::get().planMosaic(std::move(members), options);
}

ZlMosaic::~ZlMosaic() = default;

const std::string& ZlMosaic::crsName() const {
    return imp_->planCrsName();
}
const double* ZlMosaic::geoTransform() const {
    return imp_->planGeoTransform();
}
size_t ZlMosaic::systemCount() const {
    return imp_->planSystemCount();
}
size_t ZlMosaic::resampledCount() const {
    return imp_->planResampledCount();
}
bool ZlMosaic::cellSizesDiffer() const {
    return imp_->planCellSizesDiffer();
}
std::vector<std::pair<ZlCoordinateOperation, size_t>> ZlMosaic::datumShifts() const {
    return imp_->planDatumShifts();
}
double ZlMosaic::validPercent() const {
    return imp_->writtenValidPercent();
}

bool ZlMosaic::write(const std::string& path, const ZlGridMetadata& metadata,
                     ZlTaskText* description, std::atomic<double>* progress,
                     std::atomic<bool>* stop) {
    return imp_->write(path, metadata, description, progress, stop);
}

ZlGridMetadata ZlMosaic::mergedMetadata(const std::vector<const ZlGridMetadata*>& members,
                                        const std::vector<std::string>& titles) {
    ZlGridMetadata merged;
    const size_t n = titles.size();
    merged.set("TITLE", "Mosaic of " + std::to_string(n) + (n == 1 ? " quad" : " quads"));
    std::string list;
    for (const std::string& title : titles)
        list += (list.empty() ? "" : "; ") + title;
    merged.set("MOSAIC_MEMBERS", list);
    if (members.empty()) return merged;
    const ZlGridMetadata& first = *members.front();
    const auto agreed = [&members, &first](const auto& valueOf) {
        for (const ZlGridMetadata* m : members) {
            if (valueOf(*m) != valueOf(first)) return false;
        }
        return true;
    };
    for (const auto& [name, value] : first.items) {
        if (name == "TITLE") continue;
        const std::string itemName = name;
        if (agreed([&itemName](const ZlGridMetadata& m) { return m.get(itemName); })) {
            merged.set(name, value);
        }
    }
    if (agreed([](const ZlGridMetadata& m) { return m.bandDescription; })) {
        merged.bandDescription = first.bandDescription;
    }
    if (agreed([](const ZlGridMetadata& m) { return m.unitType; })) {
        merged.unitType = first.unitType;
    }
    if (agreed([](const ZlGridMetadata& m) { return m.verticalSystem; })) {
        merged.verticalSystem = first.verticalSystem;
    }
    return merged;
}
