// Inside the module: what the import object and the reading path do with a raster header: read
// it once for the calls of one import, take its extent and void values, and refuse a grid the
// cell module cannot hold.
#pragma once

#include <cstdint>
#include <string>

#include "host/ATBox.h"
#include "plugin/RasterHeader.h"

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
