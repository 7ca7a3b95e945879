// Directories whose files are read only by names resolved beneath them: an archive's unpacked
// tree, into which the archive's own links could otherwise lead the reader out (a link that was
// safe where it was made, moved elsewhere by a hard link, points somewhere else). While such an
// object lives, every open of a path under its directory goes through the file system's
// openBeneath from the directory's descriptor; other paths are opened as named. Thread-safe: a
// batch reads the trees of several archives at once.
#pragma once

#include <string>

namespace base {

class ConfinedDirectory {
public:
    // path: the directory as the names of its files begin (without symbolic links in it, so
    // that a name under it says where it lies); descriptor: an open descriptor of it, which is
    // duplicated and kept.
    ConfinedDirectory(const std::string& path, int descriptor);
    ~ConfinedDirectory();
    ConfinedDirectory(const ConfinedDirectory&) = delete;
    ConfinedDirectory& operator=(const ConfinedDirectory&) = delete;

    // Opens path for reading through FileSystem::current(): beneath the innermost confined
    // directory that holds it (openBeneath), else as named (openForReading). The descriptor, or
    // -1 with errno (EXDEV: the name, links followed, leads out of its confined directory).
    static int openForReading(const std::string& path);

private:
    std::string path_;
    int descriptor_;
};

}  // namespace base
