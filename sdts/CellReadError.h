// The failure of reading a transfer's cells: the readers' sio_Exception (type and message), with
// a detail in plain words naming the row and what is wrong with it, and the module at fault.
// Header-only, so that a host that catches it needs nothing of the reader.
#pragma once

#include <string>

#include "iso8211/sio_Exception.h"

namespace sdts {

// A failure of the cell stream: `type` and `message` as the cell readers give them
// (read_error "Error during reading data", unknown_format "Unknown elevation format ",
// cannot_open "Can't open file ", or a DDSH lookup's own), and a detail for the user, e.g.
// "row 12 of 471 holds 342 cells instead of 343". Rows are counted from 1.
class CellReadError : public sio_Exception {
public:
    CellReadError(exception_type type, const std::string& message, const std::string& detail,
                  const std::string& moduleFile)
        : sio_Exception(type, message), detail_(detail), moduleFile_(moduleFile) {}

    const std::string& detail() const { return detail_; }
    // The file name (without directory) of the module at fault, e.g. "8821CEL0.DDF".
    const std::string& moduleFile() const { return moduleFile_; }

private:
    std::string detail_;
    std::string moduleFile_;
};

}  // namespace sdts
