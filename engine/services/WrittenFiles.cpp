/*
 * Keeps one process-wide list of raster summaries by path, guarded by a single mutex. The longer
 * Record fills a RasterFileInfo from a writer's profile and its metadata, then hands it to the
 * shorter one, which appends it and drops the oldest beyond the limit. Moved renames entries in
 * place, and Find copies an entry out under the same lock, so callers hold no reference into the
 * list.
 */
#include "engine/services/WrittenFiles.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

#include "engine/cog/CogWriter.h"
#include "engine/grid/GridMetadata.h"
#include "engine/services/Systems.h"

namespace engine {

namespace {

constexpr size_t kKept = 64;

struct Written {
    std::mutex mutex;
    std::deque<std::pair<std::string, RasterFileInfo>> files;  // the newest last
};

Written& written() {
    // Built on the first call; C++ makes that initialisation safe when several threads arrive
    // together.
    static Written instance;
    return instance;
}

}  // namespace

void WrittenFiles::Record(const std::string& path, const CogWriter& writer, bool withOverviews,
                          const GridMetadata& metadata, const std::string& crsName) {
    const CogProfile& profile = writer.profile();
    RasterFileInfo info;
    info.width = static_cast<int32_t>(profile.width);
    info.height = static_cast<int32_t>(profile.height);
    std::copy(profile.geoTransform, profile.geoTransform + 6, info.geoTransform);
    info.hasNoData = profile.hasNoData;
    info.noData = profile.hasNoData ? profile.noData : 0.0;
    info.crsName = CompoundDisplayName(crsName, metadata.verticalSystem);
    // An empty compound name for a named horizontal system means the vertical part could not be
    // named, so no summary is stored.
    if (info.crsName.empty() && !crsName.empty()) return;
    info.blockWidth = static_cast<int32_t>(profile.tileWidth);
    info.blockHeight = static_cast<int32_t>(profile.tileHeight);
    info.overviewCount = withOverviews ? static_cast<int32_t>(writer.overviewCount()) : 0;
    info.hasValid = writer.validRange(info.minValue, info.maxValue);
    info.compression = "DEFLATE";
    info.title = metadata.get("TITLE");
    info.bandDescription = metadata.bandDescription;
    info.unitType = metadata.unitType;
    Record(path, info);
}

void WrittenFiles::Record(const std::string& path, const RasterFileInfo& info) {
    Written& w = written();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.files.emplace_back(path, info);
    while (w.files.size() > kKept)
        w.files.pop_front();
}

void WrittenFiles::Moved(const std::string& from, const std::string& to) {
    Written& w = written();
    std::lock_guard<std::mutex> lock(w.mutex);
    // path refers into the deque, so assigning it renames the entry; duplicates of from are all
    // renamed.
    for (auto& [path, info] : w.files) {
        if (path == from) path = to;
    }
}

bool WrittenFiles::Find(const std::string& path, RasterFileInfo& out) {
    Written& w = written();
    std::lock_guard<std::mutex> lock(w.mutex);
    // Newest first: a path recorded twice gives its latest summary.
    for (auto it = w.files.rbegin(); it != w.files.rend(); ++it) {
        if (it->first == path) {
            out = it->second;
            return true;
        }
    }
    return false;
}

}  // namespace engine
