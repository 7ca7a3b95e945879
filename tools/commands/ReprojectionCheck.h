// Before grids are brought into --t-srs: the refusals of what cannot work (a --resolution that
// gives too few or far too many cells, a datum shift of unknown accuracy without
// --allow-ballpark) and the notes on what will be done to the positions (the datum shift and
// its accuracy, a more accurate one whose grid is not installed). The host chooses the same
// operation when it warps (engine::CoordinateOperationFor), so the notes say what happens.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/ImportOptions.h"
#include "plugin/TransferGrid.h"

// Throws UsageError when the target's resolution (--resolution), over the grids' footprint in
// its system, gives fewer than 2 x 2 cells or more than 100 times the grids' cells; its text
// names the target's unit and the grids' (the finest's) cell size in it: "EPSG:4326 is in
// degrees; the transfer's 30 m cells are about 0.00032 degrees". Does nothing without a
// resolution, or for grids PROJ cannot carry into the target (the warp says why).
void CheckResolution(const std::vector<TransferPlacement>& grids,
                     const engine::ImportOptions::TargetGrid& target);
// The same for the transfers holding these module files, from their headers alone (a transfer
// whose header does not read is left out: it fails on its own turn).
void CheckResolution(const std::vector<std::filesystem::path>& moduleFiles,
                     const engine::ImportOptions::TargetGrid& target);

// The note lines on bringing grid into the options' target: "datum shift: NAD27 to WGS 84 (6),
// 7 m" and the note on a more accurate datum shift whose grid is missing; none when the datum
// stays. Throws ToolError naming source for a ballpark the options do not allow
// (RequireKnownAccuracy).
std::vector<std::string> ReprojectionNotes(const TransferPlacement& grid,
                                           const engine::ImportOptions& options,
                                           const std::string& source);
