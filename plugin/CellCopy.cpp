#include "plugin/CellCopy.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/ProcessTerminatedException.h"
#include "base/StopFlag.h"
#include "engine/grid/HeightPlan.h"
#include "plugin/HeaderRules.h"
#include "plugin/ImportRules.h"
#include "plugin/RasterHeader.h"
#include "sdts/CellStream.h"

void CopyCells(const RasterHeader& header, const engine::HeightPlan& heights, float noData,
               const base::StopFlag* stop, const CellSink& sink) {
    const int32_t width = header.GridWidth;
    const int32_t height = header.GridHeight;
    const VoidValues voids(header);
    const sdts::CellTransform transform{heights.scale, heights.offset};
    // The buffer is zeroed once; a grid lower than a block needs no more rows than it has.
    const int32_t blockRows = std::min(height, ImportRules::kRowsPerBlock);
    std::vector<float> block(static_cast<size_t>(width) * static_cast<size_t>(blockRows), 0.0f);
    std::optional<sdts::CellStream> cells;  // opened after the first look at the stop flag
    for (int32_t r = 0; r < height;) {
        if (base::StopRequested(stop)) throw ProcessTerminatedException();
        if (!cells) cells.emplace(header.szPathAndBase, width, height);
        const int32_t n = std::min(height - r, ImportRules::kRowsPerBlock);
        cells->readRows(n, voids.values, noData, block.data(), block.size(), transform);
        sink(static_cast<uint32_t>(r), static_cast<uint32_t>(n), block.data());
        r += n;
    }
}
