// The options value of a command line (engine::ImportOptions, with the batch's and the mosaic's
// additions), made here and nowhere else: every choice the user made on the command line,
// resolved (the target system read, a --resolution's Y taken as its X, names become values);
// what the user left out keeps the value's default. The QGIS plugin's algorithms pass their
// parameters as these same arguments, so they are resolved here too.
#pragma once

#include "engine/ImportOptions.h"

struct CommandLine;

// The options of import, batch (its imports) and mosaic (its members). Throw UsageError naming
// --t-srs and the host's reason (PROJ's) for a system it cannot read; ToolError when the
// program's GDAL half cannot be loaded to read it.
engine::ImportOptions ImportOptionsOf(const CommandLine& commandLine);
engine::BatchOptions BatchOptionsOf(const CommandLine& commandLine);
engine::MosaicOptions MosaicOptionsOf(const CommandLine& commandLine);
