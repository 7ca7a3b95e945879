// A failure of the transfer reader that names the module at fault: the type and message the
// readers give (what the callers of the exported functions see, unchanged), and beside them
// the module's file name and, in plain words, what is missing or damaged in it ("record 1
// claims 214 bytes from byte 300, past the end of the file at byte 300").
#pragma once

#include <string>

#include "iso8211/sio_Exception.h"

namespace sdts {

class ModuleError : public sio_Exception {
public:
    ModuleError(exception_type type, const std::string& message, const std::string& detail,
                const std::string& moduleFile)
        : sio_Exception(type, message), detail_(detail), moduleFile_(moduleFile) {}

    // What is wrong, for the user: not prefixed by the file.
    const std::string& detail() const { return detail_; }
    // The file name (without directory) of the module at fault, e.g. "8821XREF.DDF"; "" when
    // no module is concerned.
    const std::string& moduleFile() const { return moduleFile_; }

private:
    std::string detail_;
    std::string moduleFile_;
};

}  // namespace sdts
