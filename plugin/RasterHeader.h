// The raster header of a transfer as the import object reads it: the outputs of
// ReadLeaderFromSDTS in buffers of the capacities the module expects, every one initialised
// before the call (the void values to NaN, which no cell equals, so a transfer naming fewer
// than two of them replaces only those it names).
#pragma once

#include <cstdint>
#include <limits>
#include <string>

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
// Exported: part of the module's reading path for its other hosts (TransferAccess.h).
IMPORTSDTS_API int ReadRasterHeader(const std::string& sourceName, RasterHeader& header);
