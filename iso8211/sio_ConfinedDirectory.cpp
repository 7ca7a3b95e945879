/*
 * Directs a file open through the innermost registered directory whose path contains the file's
 * path. Objects join a process-wide list on construction and leave it on destruction. Opening
 * searches that list under the same mutex, comparing paths purely as text, and uses the ordinary
 * open when none matches.
 */
#include "iso8211/sio_ConfinedDirectory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "iso8211/sio_FileSystem.h"
#include "iso8211/sio_ProcessFiles.h"

namespace {

// The part of path below directory ("" for the directory itself), when path lies under it.
bool below(const std::string& path, const std::string& directory, std::string& relative) {
    std::string root = directory;
    // "/data/" and "/data" compare alike, while a lone "/" is kept.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (path.compare(0, root.size(), root) != 0) return false;
    if (path.size() == root.size()) {
        relative.clear();
        return true;
    }
    // A shared prefix must end at a separator: "/data" contains "/data/x", giving "x", but not
    // "/database". The root "/" already ends in one, so nothing more is skipped.
    if (path[root.size()] != '/' && root != "/") return false;
    relative = path.substr(root.size() + (root == "/" ? 0 : 1));
    return true;
}

}  // namespace

// Holds its own duplicate, so the caller's descriptor stays the caller's to close. If duplication
// fails, the object still registers with -1, and opens below it fail instead of using the ordinary
// route.
sio_ConfinedDirectory::sio_ConfinedDirectory(const std::string& path, int descriptor)
    : path_(path), descriptor_(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0)) {
    sio_FileSystemState& state = sio_FileSystemStateOfProcess();
    const std::lock_guard<std::mutex> lock(state.confinedMutex);
    state.confined.push_back(this);
}

sio_ConfinedDirectory::~sio_ConfinedDirectory() {
    {
        sio_FileSystemState& state = sio_FileSystemStateOfProcess();
        const std::lock_guard<std::mutex> lock(state.confinedMutex);
        // Leaves the list before the descriptor is closed, so no search can pick a closed one.
        state.confined.erase(std::remove(state.confined.begin(), state.confined.end(), this),
                             state.confined.end());
    }
    if (descriptor_ >= 0) ::close(descriptor_);
}

int sio_ConfinedDirectory::openForReading(const std::string& path) {
    const sio_FileSystem& files = sio_FileSystem::current();
    sio_FileSystemState& state = sio_FileSystemStateOfProcess();
    // Opened under the lock, so that the directory's descriptor stays open meanwhile.
    const std::lock_guard<std::mutex> lock(state.confinedMutex);
    const sio_ConfinedDirectory* innermost = nullptr;
    std::string relative;
    for (const sio_ConfinedDirectory* d : state.confined) {
        std::string inside;
        if (!below(path, d->path_, inside)) continue;
        // The longest path wins; on equal lengths the earliest registered stays.
        if (!innermost || d->path_.size() > innermost->path_.size()) {
            innermost = d;
            relative = inside;
        }
    }
    if (!innermost) return files.openForReading(path);
    if (innermost->descriptor_ < 0) {
        errno = EBADF;  // the directory could not be kept open
        return -1;
    }
    return files.openBeneath(innermost->descriptor_, relative);
}
