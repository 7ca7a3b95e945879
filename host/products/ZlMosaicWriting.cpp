#include "host/products/ZlMosaicWriting.h"

#include <algorithm>

#include "host/TaskTexts.h"
#include "host/ZlCoordinateOperation.h"
#include "host/ZlGridRules.h"
#include "host/ZlTaskText.h"
#include "host/ZlWrittenFiles.h"
#include "host/base/ZlGridMetadata.h"
#include "host/base/ZlReprojectionImpossibleException.h"
#include "host/cog/ZlCogWriter.h"
#include "host/cog/ZlTiling.h"
#include "host/products/ZlMosaicLayout.h"

bool ZlWriteMosaic(const std::string& path, const ZlMosaicLayout& layout, const std::string& crsWkt,
                   const std::string& crsName, const ZlGridMetadata& metadata,
                   const std::string& datumShifts, const ZlCogEncoding& encoding,
                   const std::function<std::unique_ptr<ZlMosaicBands>()>& openBands,
                   ZlTaskText* description, std::atomic<double>* progress, std::atomic<bool>* stop,
                   double& validPercent) {
    const auto stopped = [stop] { return stop && stop->load(); };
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
        const std::unique_ptr<ZlMosaicBands> bands = openBands();
        const uint32_t count = bands->bands();
        for (uint32_t b = 0; b < count; ++b) {
            if (stopped()) return false;
            const float* cells = bands->take(b);
            if (!cells) return false;
            const uint32_t row = b * bands->rows();
            writer.writeRows(row, std::min(bands->rows(), height - row), cells);
            if (progress) progress->store(100.0 * (b + 1) / count);
        }
    }
    if (stopped()) return false;
    const uint64_t valid = writer.validCells();
    const uint64_t cells = uint64_t{width} * height;
    if (valid == 0) {
        throw ZlReprojectionImpossibleException(
            "none of the mosaic's " + std::to_string(cells) +
            " cells holds an elevation: the transfers hold only voids where they fall on its grid");
    }
    validPercent = 100.0 * static_cast<double>(valid) / static_cast<double>(cells);
    // The writer sets the progress to 0 as it starts.
    if (description) description->set(kTaskWritingFile);
    if (!writer.finish(profile.computeOverviews, progress, stop)) return false;
    ZlWrittenFiles::Record(path, writer, profile.computeOverviews, recorded, crsName);
    return true;
}
