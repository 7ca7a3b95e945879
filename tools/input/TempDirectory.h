// A private directory that is removed, with everything in it, when its owner goes away.
//
// Its name carries the owner's process id (prefix + PID + "-" + six random characters) and it
// holds a marker file naming the owner (machine, boot, process id and the process's start
// time), so that a later run can tell what a run killed without a chance to clean up
// (SIGKILL, a power cut) left behind from the directories of runs still going, and remove
// only the former. A failure to make the directory leaves nothing.
//
// The object holds the directory open: reference() reaches it through that descriptor, so work
// done through it stays inside the directory even when the directory (or its parent) is renamed
// meanwhile, and the removal finds it wherever it went.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "tools/base/FileDescriptor.h"

class TempDirectory {
public:
    // Removes the leftovers of prefix in parent (RemoveLeftovers, the first time this process
    // makes one there), then makes a new directory named prefix + PID + "-XXXXXX" inside
    // parent, readable only by the user (mkdtemp), with its marker. Throws ToolError, naming parent
    // and the system's reason, when it cannot be made.
    TempDirectory(const std::filesystem::path& parent, const std::string& prefix);
    // In the system's temporary directory ($TMPDIR, else /tmp).
    explicit TempDirectory(const std::string& prefix);
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    // The directory as it was made.
    const std::filesystem::path& path() const { return path_; }
    // A path that reaches the directory wherever it is now: the name of its open descriptor
    // (/proc/self/fd/N), or path() where the system does not name descriptors.
    const std::filesystem::path& reference() const { return reference_; }
    // The open directory, for calls relative to it (renameat2, openat, ...).
    int descriptor() const { return descriptor_.get(); }

private:
    std::filesystem::path path_;
    FileDescriptor descriptor_;
    std::filesystem::path reference_;
};

// The system's temporary directory: $TMPDIR when set, else /tmp.
std::filesystem::path SystemTempDirectory();

// The name of the marker file inside each such directory.
extern const char* const kOwnerMarkerName;

// Removes the directories of parent named prefix + digits + "-" + six characters whose marker
// names a process of this machine that is gone (its id unused, or used by a process started
// at another time, or a boot ago). Anything else is left alone: other names, files, symbolic
// links, directories of other users, directories without a readable marker (one being made
// this very moment), of a process still running, or of another machine. Returns the number
// removed.
std::size_t RemoveLeftovers(const std::filesystem::path& parent, const std::string& prefix);
