// The file-system state of the process: the file system installed in place of the POSIX
// default (sio_FileSystem::Use) and the confined directories (sio_ConfinedDirectory). It must
// exist once per process, yet this room is linked into several of its objects (the program, the
// ImportSDTS module, the host library): each copy of the code asks sio_ProcessFiles() for the
// one state. The host library, which every program of the product loads, defines it
// (sio_ProcessFiles.cpp is compiled into the host's ground room, not into this room's library);
// a program without the host (a test of the reader alone) has none, and each copy then keeps
// its own, which is the same thing there.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

class sio_FileSystem;
class sio_ConfinedDirectory;

struct sio_FileSystemState {
    // Null stands for the POSIX default, so that the pointer needs no start-up order.
    std::atomic<const sio_FileSystem*> installed{nullptr};
    std::mutex confinedMutex;
    std::vector<const sio_ConfinedDirectory*> confined;
};

// The process's state: the host library's when it is loaded, else this copy's own.
sio_FileSystemState& sio_FileSystemStateOfProcess();

// Defined by the host library alone; weak, so that a program without it links.
extern "C" sio_FileSystemState* sio_ProcessFiles() __attribute__((weak));
