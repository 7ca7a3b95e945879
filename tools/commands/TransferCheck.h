// What the import of a transfer needs, checked by the program itself: by info before it
// reports a transfer as fine, and after a failed import to say why in plain words. Every
// check returns "" when it passes, else one text naming the file (by its path on disk: an
// archive's caller turns it into the name the user knows) and what is wrong. Nothing is
// written; the checks only read.
#pragma once

#include <filesystem>
#include <string>

struct RasterHeader;
struct TransferHeader;

// The file the user named is there, readable and not empty, and the modules the import
// opens (RequiredModules(), found by the transfer reader's own module look-up) exist, can
// be read and are long enough to be ISO 8211 modules. Every problem found, joined by "; ".
std::string CheckModuleFiles(const std::filesystem::path& moduleFile);

// The cell module can hold the grid the header gives (CellModuleCapacity).
std::string CheckCellCapacity(const RasterHeader& header);

// The first row of the cell module that does not read as the import reads it, rows counted
// from 1: "... row 280 of 471: <the reader's reason>", or "... row 280 of 471 holds 200
// cells instead of 343". Reads the rows in the import's blocks, in one pass.
std::string FindFirstBadRow(const RasterHeader& header);

// The checks in order, the raster header read between the module files and the capacity;
// with rows also FindFirstBadRow. The first problem found. When all pass and header is
// given, it receives the header read, described (DescribeTransferHeader). Throws Interrupted
// when a signal comes while the rows are read.
std::string DiagnoseTransfer(const std::filesystem::path& moduleFile, bool rows,
                             TransferHeader* header = nullptr);
