// A failure of the transfer reader that names the module at fault: the type and message the
// readers give (what the callers of the exported functions see, unchanged), and beside them
// the module's file name and, in plain words, what is missing or damaged in it ("record 1
// claims 214 bytes from byte 300, past the end of the file at byte 300").
#pragma once

#include <cerrno>
#include <string>

#include "iso8211/sio_Exception.h"

namespace sdts {

class ModuleError : public sio_Exception {
public:
    ModuleError(exception_type type, const std::string& message, const std::string& detail,
                const std::string& moduleFile, int systemError = 0)
        : sio_Exception(type, message),
          detail_(detail),
          moduleFile_(moduleFile),
          systemError_(systemError) {}

    // What is wrong, for the user: not prefixed by the file.
    const std::string& detail() const { return detail_; }
    // The file name (without directory) of the module at fault, e.g. "8821XREF.DDF"; "" when
    // no module is concerned.
    const std::string& moduleFile() const { return moduleFile_; }
    // The errno of the system call that failed (the open or a read), 0 when the module's
    // content is at fault.
    int systemError() const { return systemError_; }
    // True when the system failed to give the module's bytes (an input/output error, a
    // permission refused, no descriptor left), not when the module is absent, not a regular
    // file or damaged: a module the import could do without must not be taken for absent then.
    bool systemFailed() const;

private:
    std::string detail_;
    std::string moduleFile_;
    int systemError_;
};

inline bool ModuleError::systemFailed() const {
    switch (systemError_) {
        case 0:
        case ENOENT:
        case ENOTDIR:
        case EISDIR:
        case ENXIO:
        case EXDEV:
        case ELOOP:
            return false;
        default:
            return true;
    }
}

}  // namespace sdts
