// A transfer read whole into an uncompressed grid, for hosts that place grids themselves (the
// mosaic of the command-line program): the same reading path as the import (the raster
// header and its result rules, the cell module's capacity, the transfer's system through the
// MapInfo clause, the rows through the cell stream with the void values narrowed as the
// import narrows them and the heights converted as asked, the descriptive texts), the rows
// written into a ZlRawGrid instead of a store.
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

#include "host/ZlRawGrid.h"
#include "host/base/ZlGridMetadata.h"
#include "host/base/ZlStopFlag.h"
#include "plugin/HeightPlan.h"
#include "sdts/ImportSDTSExports.h"

struct TransferGrid {
    std::unique_ptr<ZlRawGrid> cells;  // the grid's rows, voids as ImportRules::kNoData
    // Outer corner and cell size as the import's file records them (GDAL's order).
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    // The transfer's horizontal system's definition (CoorSysWkt); "" when its clause cannot
    // be read.
    std::string crsWkt;
    // What the import records in its file: the metadata items, band description, unit type,
    // vertical system.
    ZlGridMetadata metadata;
    HeightPlan heights;  // what was done to its heights
};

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
// directory (UTF-8, "" for the current one), its heights as request asks. stop, when set, is
// looked at before each block of rows. Throws ZlNotEnoughFreeDiskSpaceException, before the
// grid is made, when directory's volume has not the room for its cells (4 bytes each).
IMPORTSDTS_API TransferGrid ReadTransferGrid(const std::string& moduleFile,
                                             const std::string& directory,
                                             const HeightRequest& request = HeightRequest(),
                                             const ZlStopFlag* stop = nullptr);

// What the import records of the transfer at pathAndBase, and what it does to its heights.
struct TransferDescription {
    // The items TITLE, DATASET_ID, DATA_STRUCTURE, MAP_DATE, DATASET_CREATION_DATE,
    // VERTICAL_DATUM and SPATIAL_REFERENCE_COMMENT; the quality report's LINEAGE,
    // POSITIONAL_ACCURACY, ATTRIBUTE_ACCURACY, LOGICAL_CONSISTENCY, COMPLETENESS, DEM_LEVEL,
    // EDGE_MATCH; the band's description; and what DescribeHeights records.
    ZlGridMetadata metadata;
    HeightPlan heights;
};

// A transfer that says nothing, or whose descriptive modules are damaged, gives empty texts
// (its heights then in no known unit, on no known datum). Throws only
// ZlIncorrectFileFormatException, when the heights cannot be brought where request asks.
TransferDescription ReadTransferDescription(const wchar_t* pathAndBase,
                                            const HeightRequest& request);

// Adds to merged, the metadata a mosaic of these members agrees on (the host's mosaic merges
// it), what holds for the whole: DEM_LEVEL the lowest and VERTICAL_RMSE the largest of those
// the members state; UNIT_CONVERSION and VERTICAL_DATUM_SHIFT saying how many members were
// converted or shifted, when any was; and SOURCES, one line per member, its title (titles[i])
// and what its quality report and its import say of its heights.
IMPORTSDTS_API void DescribeMosaicMembers(ZlGridMetadata& merged,
                                          const std::vector<const TransferGrid*>& members,
                                          const std::vector<std::string>& titles);
