// The file-system state of the process: the file system installed in place of the POSIX
// default (FileSystem::Use) and the confined directories (ConfinedDirectory). It must exist
// once per process, yet this room's code can be in more than one of its objects (libZlHost holds
// it, and a program without libZlHost links it too, and may load the ImportSDTS module, which
// brings libZlHost): each copy asks base_ProcessFiles() for the one state. libZlHost alone
// defines it (ProcessFiles.cpp is compiled into libZlHost, not into the base object library); a
// program without libZlHost has none, and each copy then keeps its own, which is the same thing
// there.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

namespace base {

class FileSystem;
class ConfinedDirectory;

struct FileSystemState {
    // Null stands for the POSIX default, so that the pointer needs no start-up order.
    std::atomic<const FileSystem*> installed{nullptr};
    std::mutex confinedMutex;
    std::vector<const ConfinedDirectory*> confined;
};

// The process's state: the host library's when it is loaded, else this copy's own.
FileSystemState& FileSystemStateOfProcess();

// Defined by the host library alone; weak, so that a program without it links.
extern "C" FileSystemState* base_ProcessFiles() __attribute__((weak));

}  // namespace base
