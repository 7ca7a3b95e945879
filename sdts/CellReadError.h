// The failure of reading a transfer's cells: the readers' sio_Exception (type and message), with
// a detail in plain words naming the row and what is wrong with it, and the module at fault.
// Header-only, so that a host that catches it needs nothing of the reader.
#pragma once

#include "sdts/ModuleError.h"

namespace sdts {

// A failure of the cell stream: `type` and `message` as the cell readers give them
// (read_error "Error during reading data", unknown_format "Unknown elevation format ",
// cannot_open "Can't open file ", or a DDSH lookup's own), and a detail for the user, e.g.
// "row 12 of 471 holds 342 cells instead of 343", with the module at fault (moduleFile(): the
// file name without directory, e.g. "8821CEL0.DDF"). Rows are counted from 1.
class CellReadError : public ModuleError {
public:
    using ModuleError::ModuleError;
};

}  // namespace sdts
