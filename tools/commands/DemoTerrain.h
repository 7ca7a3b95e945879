// The demo transfer: a plausible synthetic terrain (two massifs, a ridge line, a winding
// valley and fractal roughness) on a grid of any size, in NAD83 / UTM zone 13N, cells as
// BI16 metres, with a void collar along the edges as a 7.5-minute quadrangle leaves in its
// UTM grid (the quadrangle's edges are not parallel to the grid's).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sdts/writer/TransferWriter.h"

// The no-data value of the collar.
constexpr double kDemoVoidValue = -32767;

// height x width elevations in metres, row-major from the north-west cell; the collar holds
// kDemoVoidValue. The same size always gives the same values.
std::vector<double> MakeDemoTerrain(int width, int height);

// Row `row` of the same terrain into cells[0 .. width - 1], for grids too large to hold.
void DemoTerrainRow(int width, int height, int row, double* cells);

// The transfer's description: prefix, size, 30 m cells, NAD83 ("NAX") zone 13, BI16 metres, a
// title naming it a synthetic demo quadrangle.
sdts::TransferParams DemoTransferSpec(const std::string& prefix, int width, int height);

// Writes the demo transfer into directory (made when missing) and returns the path of its
// cell module. Throws ToolError when the directory already holds modules of that prefix or
// cannot be written.
std::filesystem::path WriteDemoTransfer(const std::filesystem::path& directory,
                                        const std::string& prefix, int width, int height);
