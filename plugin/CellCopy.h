// The one copy of a transfer's cells, for the import's store and the mosaic's raw grids alike:
// the rows in blocks of ImportRules::RowsPerBlock through the cell stream (the import's single
// pass over the cell module, each row checked to hold the grid's width), the transfer's two
// void values replaced by noData and every valid cell through the heights' plan, each block
// handed to sink as it is read. The caller opens the stream first, before anything is sized
// by the header's width (the stream looks at the first row as it opens).
//
// Failures: ProcessTerminatedException when stop (polled before each block) is set; the cell
// stream's CellReadError for a bad row; whatever sink throws. Nothing is left behind.
#pragma once

#include <cstdint>
#include <functional>

namespace base {
class StopFlag;
}  // namespace base
namespace engine {
struct HeightPlan;
}  // namespace engine
namespace sdts {
class CellStream;
}  // namespace sdts

struct RasterHeader;

// Rows firstRow .. firstRow + rows - 1 of the grid's width, row by row.
using CellSink = std::function<void(uint32_t firstRow, uint32_t rows, const float* cells)>;

// cells: the stream of header's cell module, opened for its width and height, no row read.
void CopyCells(sdts::CellStream& cells, const RasterHeader& header,
               const engine::HeightPlan& heights, float noData, const base::StopFlag* stop,
               const CellSink& sink);
