// The tests' replacements of the host's replaceable layers: a file system that reports chosen
// answers, fails chosen operations or watches the writes (installed for its own lifetime), and
// a stop flag that watches each poll of the task it is handed. Faults that exist for real (a
// missing or unwritable destination, a file-size limit) are tested as such, not through these.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "base/FileSystem.h"
#include "base/StopFlag.h"

namespace sdts_test {

// The POSIX file system with the answers and failures a test sets; every host service uses it
// while it lives.
class TestFileSystem : public base::FileSystem {
public:
    TestFileSystem() : use_(*this) {}

    // freeSpace reports these bytes for every path (and succeeds) ...
    std::optional<uint64_t> freeBytes;
    // ... or fails.
    bool freeSpaceFails = false;
    // rename fails (EACCES) without touching any file.
    bool renameFails = false;
    // makeUniqueFile fails (ENOSPC) for files whose name starts with this ("" for none).
    std::string refuseUniqueFilesNamed;
    // Called before each unique file is made, with its name (the template: "zlrXXXXXX.tif").
    std::function<void(const std::string& name)> beforeUniqueFile;
    // Called before each write at a file's position (the files the host writes whole: a COG,
    // the spill of its tiles), with its size.
    std::function<void(size_t size)> beforeWrite;
    // Called before each positioned write (the host's uncompressed grids are written so).
    std::function<void(uint64_t offset, size_t size)> beforeWriteAt;
    // The volume fills once this many bytes are written: every write past it fails (ENOSPC).
    std::optional<uint64_t> bytesUntilFull;

    bool freeSpace(const std::string& path, uint64_t& bytes) const override {
        if (freeSpaceFails) return false;
        if (freeBytes) {
            bytes = *freeBytes;
            return true;
        }
        return base::FileSystem::freeSpace(path, bytes);
    }
    int makeUniqueFile(std::string& pathTemplate, int suffixLength) const override {
        const std::string name = pathTemplate.substr(pathTemplate.rfind('/') + 1);
        if (beforeUniqueFile) beforeUniqueFile(name);
        if (!refuseUniqueFilesNamed.empty() && name.rfind(refuseUniqueFilesNamed, 0) == 0) {
            errno = ENOSPC;
            return -1;
        }
        return base::FileSystem::makeUniqueFile(pathTemplate, suffixLength);
    }
    bool rename(const std::string& from, const std::string& to) const override {
        if (renameFails) {
            errno = EACCES;
            return false;
        }
        return base::FileSystem::rename(from, to);
    }
    bool writeAll(int fd, const void* data, size_t size) const override {
        if (beforeWrite) beforeWrite(size);
        return !full(size) && base::FileSystem::writeAll(fd, data, size);
    }
    bool writeAllAt(int fd, const void* data, size_t size, uint64_t offset) const override {
        if (beforeWriteAt) beforeWriteAt(offset, size);
        return !full(size) && base::FileSystem::writeAllAt(fd, data, size, offset);
    }

private:
    // True (errno ENOSPC) when size more bytes do not fit before the volume is full.
    bool full(size_t size) const {
        if (!bytesUntilFull) return false;
        if (written_.fetch_add(size) + size <= *bytesUntilFull) return false;
        errno = ENOSPC;
        return true;
    }

    mutable std::atomic<uint64_t> written_{0};
    Use use_;
};

// A stop flag that calls observe at each poll of the task it is handed, before the task reads
// it; observe may set the flag (the task then stops there) or look at the task's progress.
class ObservedStop : public base::StopFlag {
public:
    explicit ObservedStop(std::function<void()> observe) : observe_(std::move(observe)) {}
    using base::StopFlag::operator=;
    bool stopRequested() const override {
        observe_();
        return base::StopFlag::stopRequested();
    }

private:
    std::function<void()> observe_;
};

}  // namespace sdts_test
