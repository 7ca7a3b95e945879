/*
 * Turns the reader's raster header into one the commands can show: an unreadable header becomes a
 * ToolError naming the file, and a readable one then gets its coordinate system's name and
 * metadata from fields the first read left in raw.
 */
#include "tools/commands/TransferHeader.h"

#include <cmath>
#include <filesystem>

#include "host/CoorSysDisplayName.h"
#include "host/GeoCoorSys.h"
#include "host/MapInfoPrjConvertor.h"
#include "host/PrjCoorSys.h"
#include "plugin/TransferAccess.h"
#include "tools/base/ToolError.h"

std::vector<double> TransferHeader::voidValues() const {
    std::vector<double> values;
    // NaN marks an unset slot and equals nothing, itself included, so isnan has to find it; slots
    // of -32767, NaN and 0 give -32767 and 0.
    for (double v : raw.arrVoidVal) {
        if (!std::isnan(v)) values.push_back(v);
    }
    return values;
}

std::string CoordinateSystemName(const std::string& clause) {
    GeoCoorSys geo;
    PrjCoorSys prj;
    if (!MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, clause, std::string())) return "";
    return CoorSysDisplayName(geo, prj);
}

int ReadCheckedRasterHeader(const std::string& moduleFile, RasterHeader& raw) {
    const int result = ReadRasterHeader(moduleFile, raw);
    if (result == 2) {
        // The module at fault, in the directory of the file named, and what is wrong in it.
        const sdts::HeaderProblem& problem = raw.problem;
        if (!problem.moduleFile.empty()) {
            // With dir/8821CATD.DDF named and 8821CEL0.DDF at fault, the error starts with
            // dir/8821CEL0.DDF.
            const std::filesystem::path named(moduleFile);
            throw ToolError((named.parent_path() / problem.moduleFile).string() + ": " +
                            problem.detail);
        }
        throw ToolError(moduleFile + ": cannot read the transfer's raster header: " +
                        (raw.Msg[0] ? raw.Msg : "a required value is unreadable"));
    }
    return result;
}

void DescribeTransferHeader(TransferHeader& header) {
    header.coordinateSystemName = CoordinateSystemName(header.raw.CoordSysStr);
    header.metadata = ReadTransferTexts(header.raw.szPathAndBase);
}
