#include "plugin/CellCopy.h"

#include <algorithm>
#include <vector>

#include "base/ProcessTerminatedException.h"
#include "base/StopFlag.h"
#include "engine/grid/HeightPlan.h"
#include "plugin/HeaderRules.h"
#include "plugin/ImportRules.h"
#include "plugin/RasterHeader.h"
#include "sdts/CellStream.h"

void CopyCells(sdts::CellStream& cells, const RasterHeader& header,
               const engine::HeightPlan& heights, float noData, const base::StopFlag* stop,
               const CellSink& sink) {
    const int32_t width = header.GridWidth;
    const int32_t height = header.GridHeight;
    const VoidValues voids(header);
    const sdts::CellTransform transform{heights.scale, heights.offset};
    // The buffer is zeroed once. A grid lower than a block needs no more rows than it has; a
    // wide one takes fewer rows a block.
    const int32_t rowsPerBlock = ImportRules::RowsPerBlock(width);
    const int32_t blockRows = std::min(height, rowsPerBlock);
    std::vector<float> block(static_cast<size_t>(width) * static_cast<size_t>(blockRows), 0.0f);
    for (int32_t r = 0; r < height;) {
        if (base::StopRequested(stop)) throw ProcessTerminatedException();
        const int32_t n = std::min(height - r, rowsPerBlock);
        cells.readRows(n, voids.values, noData, block.data(), block.size(), transform);
        sink(static_cast<uint32_t>(r), static_cast<uint32_t>(n), block.data());
        r += n;
    }
}
