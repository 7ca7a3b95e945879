/*
 * Chooses between two ways of making a mosaic and leaves all later work to the one chosen. The
 * constructor first offers the members to planByHost; when that yields null, the GDAL services
 * plan them instead. Either plan is a ZlMosaicImp held in imp_, which answers the accessors and
 * does the writing. HostMosaic carries members and layout from planning into write(), which uses
 * the plan up. The merging of metadata stands apart: it is static and needs no plan.
 */
#include "host/products/ZlMosaic.h"

#include <utility>

#include "host/CoorSysDisplayName.h"
#include "host/TaskTexts.h"
#include "host/ZlCoordinateOperation.h"
#include "host/ZlGeoTiffConventions.h"
#include "host/ZlRawGrid.h"
#include "host/ZlTaskText.h"
#include "host/base/ZlGridMetadata.h"
#include "host/base/ZlWriteFileException.h"
#include "host/gdal/ZlGdalServices.h"
#include "host/products/ZlMosaicLayout.h"
#include "host/products/ZlMosaicPlan.h"
#include "host/products/ZlMosaicWriting.h"

namespace {

// A mosaic of members in one system on one lattice, composed by the host itself: no GDAL.
struct HostMosaic : ZlMosaicImp {
    std::vector<ZlMosaic::Member> members;
    std::string crsWkt;
    std::string crsName;
    ZlMosaicLayout layout;
    // Set before the work begins, so a write that is stopped or throws uses up the mosaic just as
    // a completed one does.
    bool written = false;
    double validPercent = 0.0;

    const std::string& planCrsName() const override { return crsName; }
    const double* planGeoTransform() const override { return layout.geoTransform; }
    size_t planSystemCount() const override { return 1; }
    // Constant because planByHost gives up on a layout with even one resampled member.
    size_t planResampledCount() const override { return 0; }
    uint32_t planWidth() const override { return layout.width; }
    uint32_t planHeight() const override { return layout.height; }
    uint64_t planResampledCells() const override { return 0; }
    bool planCellSizesDiffer() const override { return layout.cellSizesDiffer; }
    // Empty because planByHost admits only members whose crsWkt strings are identical, so nothing
    // is carried between datums.
    std::vector<std::pair<ZlCoordinateOperation, size_t>> planDatumShifts() const override {
        return {};
    }
    double writtenValidPercent() const override { return validPercent; }

    bool write(const std::string& path, const ZlGridMetadata& metadata, ZlTaskText* description,
               std::atomic<double>* progress, ZlStopFlag* stop) override {
        if (written) throw ZlWriteFileException(path, "the mosaic was written already");
        written = true;
        if (description) description->set(kTaskMosaicking);
        if (progress) progress->store(0.0);
        // A factory rather than finished bands: each call starts new ones over the same members
        // and layout. It captures by reference, so it must not outlive this call.
        const auto openBands = [&]() -> std::unique_ptr<ZlMosaicBands> {
            return std::make_unique<ZlComposedBands>(members, layout, stop);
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
    // A target sends the mosaic to GDAL even when it equals the members' own system. The test for
    // emptiness must come first, since front() needs a member.
    if (members.empty() || !options.targetWkt.empty()) return nullptr;
    const std::string& system = members.front().crsWkt;
    // Members sharing identical WKT still go to GDAL: "EPSG:25832" passes, a text starting
    // "PROJCRS[" does not.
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
    // All members count as native, so the zeros for the suggested cell sizes are only fillers that
    // are not read.
    ZlMosaicLayout layout = ZlLayOutMosaic(members, std::vector<bool>(n, true), footprints,
                                           std::vector<double>(n, 0.0), options);
    // One system is not enough: with 10 m cells, origins 25 m apart lie 2.5 cells apart, so a
    // member would need warping.
    if (layout.resampledCount() > 0) return nullptr;
    auto mosaic = std::make_unique<HostMosaic>();
    mosaic->crsWkt = system;
    mosaic->crsName = system.empty() ? std::string() : CoorSysDisplayName(system);
    mosaic->layout = std::move(layout);
    // Moved only after the last null return, because the constructor passes the same vector on to
    // GDAL when this plan is refused.
    mosaic->members = std::move(members);
    return mosaic;
}

}  // namespace

// An exception from planByHost leaves the constructor without GDAL being tried; stop reaches the
// GDAL planning only.
ZlMosaic::ZlMosaic(std::vector<Member> members, const Options& options,
                   const std::atomic<bool>* stop)
    : imp_(planByHost(members, options)) {
    if (!imp_) imp_ = ZlGdalServices::get().planMosaic(std::move(members), options, stop);
}

// Defined here because the header only forward-declares ZlMosaicImp, and unique_ptr needs the
// complete type to delete it.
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
uint32_t ZlMosaic::width() const {
    return imp_->planWidth();
}

uint32_t ZlMosaic::height() const {
    return imp_->planHeight();
}

uint64_t ZlMosaic::resampledCells() const {
    return imp_->planResampledCells();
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
                     ZlTaskText* description, std::atomic<double>* progress, ZlStopFlag* stop) {
    return imp_->write(path, metadata, description, progress, stop);
}

// Takes the first member as the pattern and keeps what the others share with it, so an item the
// first lacks is not carried over. The count in TITLE comes from titles, not from members.
ZlGridMetadata ZlMosaic::mergedMetadata(const std::vector<const ZlGridMetadata*>& members,
                                        const std::vector<std::string>& titles) {
    ZlGridMetadata merged;
    const size_t n = titles.size();
    merged.set("TITLE", "Mosaic of " + std::to_string(n) + (n == 1 ? " quad" : " quads"));
    std::string list;
    // The separator depends on the list being non-empty: "A" and "B" give "A; B", while an empty
    // first title adds no leading "; ".
    for (const std::string& title : titles)
        list += (list.empty() ? "" : "; ") + title;
    merged.set("MOSAIC_MEMBERS", list);
    // Without members there is no first to compare with; the result then holds just the two items
    // set above.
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
        // A plain copy, since a lambda cannot capture a structured binding before C++20.
        const std::string itemName = name;
        if (agreed([&itemName](const ZlGridMetadata& m) { return m.get(itemName); })) {
            merged.set(name, value);
        }
    }
    // On disagreement the field keeps the value a new ZlGridMetadata starts with; the two below
    // work alike.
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
