// The file-system services through which the transfer reader opens and reads its modules and
// the host and the program look at, make, fill, move and delete their files, behind one
// interface, as SQLite's VFS: this class is the POSIX default, and every such service reaches
// the file system through FileSystem::current() (the host knows it as ZlFileSystem). A test
// derives from it, overrides what it wants to fail or watch (a full volume, a rename refused,
// each write of a file, or every operation in turn), calls the default for the rest, and makes
// its file system the current one for a scope with Use. Nothing else in the process changes with
// it, and production never installs one.
//
// It lives in the lowest room because the transfer reader, which stands on nothing but this
// room, opens its modules through it, and the host and the program stand on the same object.
//
// Paths are bytes (UTF-8 where they come from wide text). Failures are reported as the system
// reports them (false or -1 with errno set); nothing is thrown, and a failed call leaves nothing
// behind beyond what the system did.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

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

    // --- Reading.
    // open(2) of path for reading, never waiting (O_NONBLOCK: a FIFO is not waited on for a
    // writer; O_NOCTTY); its descriptor, or -1. Reads of a regular file never wait anyway.
    virtual int openForReading(const std::string& path) const;
    // The same for relative, resolved beneath the directory open at directory: no "..", symbolic
    // link or absolute name takes the resolution out of it (openat2 with RESOLVE_BENEATH, or a
    // walk from the directory's descriptor that never follows a link blindly: OpenBeneath).
    // -1 with EXDEV when the name leads outside.
    virtual int openBeneath(int directory, const std::string& relative) const;
    // pread(2) of up to size bytes at offset, going on after an interrupted call; the bytes
    // read (fewer only at the end of the file), or -1.
    virtual long long readAt(int fd, void* data, size_t size, uint64_t offset) const;

    // --- Existence checks.
    // stat(2), or lstat(2) when followLinks is false; false (st untouched) with errno set when
    // path cannot be examined (ENOENT: nothing there).
    virtual bool status(const std::string& path, struct stat& st, bool followLinks = true) const;
    // statvfs(3): the bytes available to the unprivileged user on the volume holding path;
    // false (bytes untouched) when it cannot be examined.
    virtual bool freeSpace(const std::string& path, uint64_t& bytes) const;

    // --- Making and writing (staging).
    // mkdir(2) with mode (before the umask).
    virtual bool makeDirectory(const std::string& path, unsigned mode) const;
    // mkdtemp(3): makes a new directory from pathTemplate ("dir/prefixXXXXXX", whose six X are
    // replaced in place), readable by the user alone.
    virtual bool makeUniqueDirectory(std::string& pathTemplate) const;
    // mkstemps(3): makes a new file from pathTemplate ("dir/prefixXXXXXXsuffix", whose six X are
    // replaced in place) that nobody else holds; its descriptor, or -1.
    virtual int makeUniqueFile(std::string& pathTemplate, int suffixLength) const;
    // open(2) of a file to be written whole: made when missing (mode 0666 before the umask),
    // emptied when there; its descriptor, or -1.
    virtual int openForWriting(const std::string& path) const;
    // The same for name in the directory open at directory, never through a symbolic link
    // (O_NOFOLLOW), with mode before the umask; exclusive (O_EXCL) when asked.
    virtual int openForWritingAt(int directory, const std::string& name, unsigned mode,
                                 bool exclusive) const;
    // Writes all size bytes of data at fd's position, going on after an interrupted call; false
    // on failure (errno EIO when the file takes no more bytes).
    virtual bool writeAll(int fd, const void* data, size_t size) const;
    // The same at offset, the position left as it was (pwrite(2)).
    virtual bool writeAllAt(int fd, const void* data, size_t size, uint64_t offset) const;

    // --- Moving.
    // rename(2): moves from to to, replacing what is there; false when it cannot (EXDEV across
    // volumes).
    virtual bool rename(const std::string& from, const std::string& to) const;
    // renameat(2) between the directories open at fromDirectory and toDirectory (AT_FDCWD for
    // the working directory), replacing what is there.
    virtual bool renameAt(int fromDirectory, const std::string& from, int toDirectory,
                          const std::string& to) const;
    // Moves from to to in one step that fails with EEXIST when to exists (renameat2 with
    // RENAME_NOREPLACE; where the file system lacks it, link(2), which never replaces, then the
    // removal of from).
    virtual bool moveNoReplace(const std::string& from, const std::string& to) const;

    // --- Removal.
    // remove(3): deletes a file (or an empty directory); true when nothing is left at path,
    // also when nothing was there.
    virtual bool remove(const std::string& path) const;
    // unlinkat(2) of name in the directory open at directory (AT_REMOVEDIR with isDirectory);
    // true when it was removed.
    virtual bool removeAt(int directory, const std::string& name, bool isDirectory) const;

    // The file system the process's services use: the POSIX default unless a Use is alive.
    static const FileSystem& current();

    // Makes fileSystem the current one while alive, the one before coming back at its end.
    // Installed while no service runs (a test's set-up), from one thread at a time.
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
