#include "host/products/ZlMosaic.h"

#include <utility>

#include "host/ZlCoordinateOperation.h"
#include "host/base/ZlGridMetadata.h"
#include "host/gdal/ZlGdalServices.h"
#include "host/products/ZlMosaicPlan.h"

ZlMosaic::ZlMosaic(std::vector<Member> members, const Options& options)
    : imp_(ZlGdalServices::get().planMosaic(std::move(members), options)) {}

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
