// The file-system services through which the host measures, makes, fills, moves and deletes its
// files, behind one interface, as SQLite's VFS:
// this class is the POSIX default, and every host service reaches the file system through
// base::FileSystem::current(). A test derives from it, overrides what it wants to fail or watch (a
// full volume, a rename refused, each write of a file), calls the default for the rest, and
// makes its file system the current one for a scope with base::FileSystem::Use. Nothing else in the
// process changes with it, and production never installs one.
//
// Paths are UTF-8. Failures are reported as the system reports them (false or -1 with errno
// set); nothing is thrown, and a failed call leaves nothing behind beyond what the system did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace base {

class FileSystem {
public:
    FileSystem() = default;
    virtual ~FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // statvfs(3): the bytes available to the unprivileged user on the volume holding path;
    // false (bytes untouched) when it cannot be examined.
    virtual bool freeSpace(const std::string& path, uint64_t& bytes) const;
    // mkstemps(3): makes a new file from pathTemplate ("dir/prefixXXXXXXsuffix", whose six X are
    // replaced in place) that nobody else holds; its descriptor, or -1.
    virtual int makeUniqueFile(std::string& pathTemplate, int suffixLength) const;
    // rename(2): moves from to to, replacing what is there; false when it cannot (EXDEV across
    // volumes).
    virtual bool rename(const std::string& from, const std::string& to) const;
    // remove(3): deletes a file (or an empty directory); true when nothing is left at path,
    // also when nothing was there.
    virtual bool remove(const std::string& path) const;
    // open(2) of a file to be written whole: made when missing (mode 0666 before the umask),
    // emptied when there; its descriptor, or -1.
    virtual int openForWriting(const std::string& path) const;
    // Writes all size bytes of data at fd's position, going on after an interrupted call; false
    // on failure (errno EIO when the file takes no more bytes).
    virtual bool writeAll(int fd, const void* data, size_t size) const;
    // The same at offset, the position left as it was (pwrite(2)).
    virtual bool writeAllAt(int fd, const void* data, size_t size, uint64_t offset) const;

    // The file system the host's services use: the POSIX default unless a Use is alive.
    static const FileSystem& current();

    // Makes fileSystem the current one while alive, the one before coming back at its end.
    // Installed while no host service runs (a test's set-up), from one thread at a time.
    class Use {
    public:
        explicit Use(const FileSystem& fileSystem);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        const FileSystem* previous_;
    };
};

// Makes an empty file named prefix + six random characters + suffix in directory (UTF-8; the
// current directory when empty) through the current file system, so the name is unique and
// nobody else holds it, with the mode any file the user creates gets (0666 less the umask);
// its path (directory + '/' + name), or "" when it cannot be made (errno says why).
std::string MakeUniqueFile(const std::string& directory, const std::string& prefix,
                           const std::string& suffix = std::string());

}  // namespace base
