// The raster header of a transfer as the import object reads it: the outputs of
// ReadLeaderFromSDTS in buffers of the capacities the module expects, every one initialised
// before the call (the void values to NaN, which no cell equals, so a transfer naming fewer
// than two of them replaces only those it names).
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "host/ATBox.h"
#include "sdts/ImportSDTSExports.h"
#include "sdts/ReadLeaderFromSDTS.h"

struct RasterHeader {
    wchar_t szPathAndBase[512] = {};
    int32_t GridWidth = 0;
    int32_t GridHeight = 0;
    double dXmin = 0.0;
    double dXmax = 0.0;
    double dYmin = 0.0;
    double dYmax = 0.0;
    double dCellSizeX = 0.0;
    double dCellSizeY = 0.0;
    char CoordSysStr[512] = {};
    double dMinZVal = 0.0;
    double dMaxZVal = 0.0;
    double arrVoidVal[2] = {std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::quiet_NaN()};
    char pszZUnitName[512] = {};
    int nZone = 0;
    char Format[20] = {};
    char Msg[80] = {};
    // With a result of 1 or 2, the module Msg is about and what is wrong in it.
    sdts::HeaderProblem problem;
};

// Reads the header of the transfer that holds the module file sourceName (UTF-8) and returns
// ReadLeaderFromSDTS's result (0, 1 or 2). The transfer reader's sio_Exception passes through.
// Exported for the module's other hosts (the command-line program).
IMPORTSDTS_API int ReadRasterHeader(const std::string& sourceName, RasterHeader& header);

// The header of one transfer, read once for the calls of one import: CanImportFile,
// CheckImportFileSize and ImportData each need it, and ImportData makes the first two calls
// again, so that one import read the header (a dozen module files opened and parsed) up to six
// times. A header is kept while the same module file is asked for and it keeps its size and
// modification time; a failed read keeps nothing. The import object forgets it when ImportData
// ends, so that each import reads its transfer anew.
class RasterHeaderMemo {
public:
    // ReadRasterHeader's result for sourceName, from the kept header when it is still valid.
    int read(const std::string& sourceName, RasterHeader& header);
    void forget();

private:
    bool kept_ = false;
    std::string source_;
    uintmax_t size_ = 0;
    int64_t modified_ = 0;
    int result_ = 0;
    RasterHeader header_;
};

// The header's extent: the centres of its edge cells.
ATBox ExtentOf(const RasterHeader& header);

// The header's two void values as the cells are compared with them: the transfer's values
// narrowed to float the way the cell converters narrow (one beyond the float range is not
// converted plainly).
struct VoidValues {
    explicit VoidValues(const RasterHeader& header);
    float values[2];
};

// Throws ZlIncorrectFileFormatException ("Importing error", its cause saying how many cells the
// cell module holds) when the header's grid is larger than the cell module can hold: a few
// kilobytes of cells must not ask for a terabyte of buffer or a store file of that size.
void RequireCellCapacity(const RasterHeader& header);
