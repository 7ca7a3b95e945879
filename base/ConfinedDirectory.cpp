/*
 * Keeps a process-wide list of live directories and sends an open to the deepest one holding the
 * path, matched by text alone. Objects join the list when constructed and leave it when destroyed,
 * under the mutex that an open holds from its search to its end. A path under none of them takes
 * the current file system's plain open.
 */
#include "base/ConfinedDirectory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "base/FileSystem.h"
#include "base/ProcessFiles.h"

namespace base {

namespace {

// The part of path below directory ("" for the directory itself), when path lies under it.
bool below(const std::string& path, const std::string& directory, std::string& relative) {
    std::string root = directory;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (path.compare(0, root.size(), root) != 0) return false;
    if (path.size() == root.size()) {
        relative.clear();
        return true;
    }
    // The prefix must end at a component boundary: "/a/b" holds "/a/b/c" but not "/a/bc". The root
    // "/" is already its own boundary.
    if (path[root.size()] != '/' && root != "/") return false;
    relative = path.substr(root.size() + (root == "/" ? 0 : 1));
    return true;
}

}  // namespace

ConfinedDirectory::ConfinedDirectory(const std::string& path, int descriptor)
    : path_(path), descriptor_(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0)) {
    FileSystemState& state = FileSystemStateOfProcess();
    const std::lock_guard<std::mutex> lock(state.confinedMutex);
    state.confined.push_back(this);
}

ConfinedDirectory::~ConfinedDirectory() {
    {
        FileSystemState& state = FileSystemStateOfProcess();
        const std::lock_guard<std::mutex> lock(state.confinedMutex);
        state.confined.erase(std::remove(state.confined.begin(), state.confined.end(), this),
                             state.confined.end());
    }
    // Closed only after the object has left the list, so no open can pick up a descriptor number
    // already given back.
    if (descriptor_ >= 0) ::close(descriptor_);
}

int ConfinedDirectory::openForReading(const std::string& path) {
    const FileSystem& files = FileSystem::current();
    FileSystemState& state = FileSystemStateOfProcess();
    // Opened under the lock, so that the directory's descriptor stays open meanwhile.
    const std::lock_guard<std::mutex> lock(state.confinedMutex);
    const ConfinedDirectory* innermost = nullptr;
    std::string relative;
    for (const ConfinedDirectory* d : state.confined) {
        std::string inside;
        if (!below(path, d->path_, inside)) continue;
        if (!innermost || d->path_.size() > innermost->path_.size()) {
            innermost = d;
            relative = inside;
        }
    }
    if (!innermost) return files.openForReading(path);
    // A failed duplication refuses the open; falling back to the plain one would let links lead
    // out of the directory.
    if (innermost->descriptor_ < 0) {
        errno = EBADF;  // the directory could not be kept open
        return -1;
    }
    return files.openBeneath(innermost->descriptor_, relative);
}

}  // namespace base
