/*
 * Reuses the last header read while the module file keeps its name, size and modification time,
 * and derives from a header the extent, the void values and the check that its grid fits the cell
 * module. The memo holds a single transfer, so asking for another name replaces what was kept.
 */
#include "plugin/HeaderRules.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "base/ZlIncorrectFileFormatException.h"
#include "plugin/ImportTexts.h"
#include "sdts/NarrowToFloat.h"
#include "sdts/T_ReadFromSDTS.h"

namespace {

// The module file's size and modification time; false when either cannot be had.
bool stampOf(const std::string& sourceName, uintmax_t& size, int64_t& modified) {
    namespace fs = std::filesystem;
    // With an error_code, a missing or unreadable file gives false here instead of a filesystem
    // exception.
    std::error_code ec;
    const fs::path path = fs::u8path(sourceName);
    size = fs::file_size(path, ec);
    if (ec) return false;
    const fs::file_time_type time = fs::last_write_time(path, ec);
    if (ec) return false;
    modified = static_cast<int64_t>(time.time_since_epoch().count());
    return true;
}

}  // namespace

int RasterHeaderMemo::read(const std::string& sourceName, RasterHeader& header) {
    uintmax_t size = 0;
    int64_t modified = 0;
    // The stamp is taken before the parse, so a file changed during the read no longer matches at
    // the next call and is read again.
    const bool stamped = stampOf(sourceName, size, modified);
    if (kept_ && stamped && sourceName == source_ && size == size_ && modified == modified_) {
        header = header_;
        return result_;
    }
    // Dropped before the read, so an exception from it cannot leave the previous header marked as
    // valid.
    kept_ = false;
    const int result = ReadRasterHeader(sourceName, header);
    // Result 1 is kept like 0; result 2, or a file without a stamp, is read anew on the next call.
    if (result == 2 || !stamped) return result;
    kept_ = true;
    source_ = sourceName;
    size_ = size;
    modified_ = modified;
    result_ = result;
    header_ = header;
    return result;
}

void RasterHeaderMemo::forget() {
    kept_ = false;
    source_.clear();
}

ATBox ExtentOf(const RasterHeader& header) {
    ATBox box;
    box.dXmin = header.dXmin;
    box.dYmax = header.dYmax;
    box.dXmax = header.dXmax;
    box.dYmin = header.dYmin;
    return box;
}

VoidValues::VoidValues(const RasterHeader& header)
    : values{sdts::NarrowToFloat(header.arrVoidVal[0]), sdts::NarrowToFloat(header.arrVoidVal[1])} {
}

void RequireCellCapacity(const RasterHeader& header) {
    const uint64_t capacity = CellModuleCapacity(header.szPathAndBase);
    // Widened before multiplying: 50000 x 50000 is 2,500,000,000 cells, beyond a signed 32-bit
    // product.
    const uint64_t cells =
        static_cast<uint64_t>(header.GridWidth) * static_cast<uint64_t>(header.GridHeight);
    if (cells <= capacity) return;
    throw ZlIncorrectFileFormatException(
        msgError_Importing, std::make_exception_ptr(ZlIncorrectFileFormatException(
                                "the cell module has room for at most " + std::to_string(capacity) +
                                " cells, fewer than the " + std::to_string(header.GridWidth) +
                                " x " + std::to_string(header.GridHeight) + " the header gives")));
}
