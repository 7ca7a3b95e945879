// The one definition of the process's file-system state: compiled into the host library only
// (host/base), which every program of the product loads (see sio_ProcessFiles.h).
#include "iso8211/sio_ProcessFiles.h"

extern "C" __attribute__((visibility("default"))) sio_FileSystemState* sio_ProcessFiles() {
    static sio_FileSystemState state;
    return &state;
}
