// A transfer read whole into an uncompressed grid, for hosts that place grids themselves (the
// mosaic of the command-line program): the same reading path as the import (the raster
// header and its result rules, the cell module's capacity, the transfer's system through the
// MapInfo clause, the rows through the cell stream with the void values narrowed as the
// import narrows them and the heights converted as asked, the descriptive texts), the rows
// written into a engine::RawGrid instead of a store.
//
// Failures throw: ZlIncorrectFileFormatException for a header that does not read, a grid the
// cell module cannot hold or heights that cannot be brought where asked (PlanHeights), the
// cell stream's CellReadError for a bad row,
// ProcessTerminatedException when the stop flag is set, and the raw grid's
// ZlCreateFileException or ZlWriteFileException. Nothing is left behind then: the raw grid is
// a nameless file that goes with its object.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/StopFlag.h"
#include "engine/ImportOptions.h"
#include "engine/grid/GridMetadata.h"
#include "engine/grid/HeightPlan.h"
#include "engine/grid/RawGrid.h"
#include "engine/grid/SourceGrid.h"
#include "sdts/ImportSDTSExports.h"

// A transfer read whole: the engine's source grid.
using TransferGrid = engine::SourceGrid;

// Where a transfer's grid lies, as ReadTransferGrid gives it, from the raster header alone.
struct TransferPlacement {
    uint32_t width = 0;
    uint32_t height = 0;
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    std::string crsWkt;  // "" when its clause cannot be read
};

// The placement of the transfer holding moduleFile (UTF-8); its cells are not read. Throws
// ZlIncorrectFileFormatException for a header that does not read.
IMPORTSDTS_API TransferPlacement ReadTransferPlacement(const std::string& moduleFile);

// Reads the transfer holding the module file moduleFile (UTF-8) into a raw grid made in
// directory (UTF-8, "" for the current one), its heights as options ask and its voids the
// encoding's no-data value. stop, when set, is looked at before each block of rows. Throws
// ZlNotEnoughFreeDiskSpaceException, before the grid is made, when directory's volume has not
// the room for its cells (4 bytes each).
IMPORTSDTS_API TransferGrid ReadTransferGrid(const std::string& moduleFile,
                                             const std::string& directory,
                                             const engine::ImportOptions& options = {},
                                             const base::StopFlag* stop = nullptr);

// What the import records of the transfer at pathAndBase, and what it does to its heights.
struct TransferDescription {
    // The items TITLE, DATASET_ID, DATA_STRUCTURE, MAP_DATE, DATASET_CREATION_DATE,
    // VERTICAL_DATUM and SPATIAL_REFERENCE_COMMENT; the quality report's LINEAGE,
    // POSITIONAL_ACCURACY, ATTRIBUTE_ACCURACY, LOGICAL_CONSISTENCY, COMPLETENESS, DEM_LEVEL,
    // EDGE_MATCH; the band's description; and what DescribeHeights records.
    engine::GridMetadata metadata;
    engine::HeightPlan heights;
};

// A transfer that says nothing, or whose descriptive modules are damaged, gives empty texts
// (its heights then in no known unit, on no known datum). Throws only
// ZlIncorrectFileFormatException, when the heights cannot be brought where request asks.
TransferDescription ReadTransferDescription(const wchar_t* pathAndBase,
                                            const engine::ImportOptions::Heights& request);
