// The one definition of the process's file-system state: compiled into libZlHost only
// (host/CMakeLists.txt), which every program of the product loads (see ProcessFiles.h).
#include "base/ProcessFiles.h"

namespace base {

extern "C" __attribute__((visibility("default"))) FileSystemState* base_ProcessFiles() {
    static FileSystemState state;
    return &state;
}

}  // namespace base
