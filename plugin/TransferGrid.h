// A transfer read whole into an uncompressed grid, for hosts that place grids themselves (the
// mosaic of the command-line program): the same reading path as the import (the raster
// header and its result rules, the cell module's capacity, the transfer's system through the
// MapInfo clause, the rows through the cell stream with the void values narrowed as the
// import narrows them, the descriptive texts), the rows written into a ZlRawGrid instead of
// a store.
//
// Failures throw: ZlIncorrectFileFormatException for a header that does not read or a grid
// the cell module cannot hold, the cell stream's CellReadError for a bad row,
// ProcessTerminatedException when the stop flag is set, and the raw grid's
// ZlCreateFileException or ZlWriteFileException. Nothing is left behind then: the raw grid is
// a nameless file that goes with its object.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "host/ZlRawGrid.h"
#include "host/base/ZlGridMetadata.h"
#include "host/base/ZlStopFlag.h"
#include "sdts/ImportSDTSExports.h"

struct TransferGrid {
    std::unique_ptr<ZlRawGrid> cells;  // the grid's rows, voids as ImportRules::kNoData
    // Outer corner and cell size as the import's file records them (GDAL's order).
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    std::string crsWkt;  // the transfer's system; "" when its clause cannot be read
    // What the import records in its file: the metadata items, band description, unit type.
    ZlGridMetadata metadata;
};

// Reads the transfer holding the module file moduleFile (UTF-8) into a raw grid made in
// directory (UTF-8, "" for the current one). stop, when set, is looked at before each block of
// rows.
IMPORTSDTS_API TransferGrid ReadTransferGrid(const std::string& moduleFile,
                                             const std::string& directory,
                                             const ZlStopFlag* stop = nullptr);

// The descriptive texts of the transfer at pathAndBase as the import records them: the items
// TITLE, DATASET_ID, DATA_STRUCTURE, MAP_DATE, DATASET_CREATION_DATE, VERTICAL_DATUM and
// SPATIAL_REFERENCE_COMMENT, the band's description and the unit type. A transfer that says
// nothing, or whose descriptive modules are damaged, gives empty texts; never throws.
ZlGridMetadata ReadTransferDescription(const wchar_t* pathAndBase);
