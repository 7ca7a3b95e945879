// A counted-fault file system for tests, as SQLite's test VFS: every operation of the
// replaceable file-system layer is counted, and the N-th fails as the system would fail it
// (errno EIO, nothing done). A sweep runs the same work once to count its operations, then once
// for every N in turn. Installed for the object's lifetime; thread-safe (the count is shared by
// the threads that reach the file system).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/FileSystem.h"

namespace sdts_test {

class CountedFaults : public base::FileSystem {
public:
    // failAt: the operation that fails, counted from 1 (0: none); error: the errno it gives.
    explicit CountedFaults(uint64_t failAt = 0, int error = EIO)
        : failAt_(failAt), error_(error), use_(*this) {}

    // The operations counted so far.
    uint64_t count() const { return count_.load(); }
    // The name of the operation that failed ("" before it came).
    std::string failed() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return failed_;
    }

    int openForReading(const std::string& path) const override {
        return fault("openForReading " + path) ? -1 : base::FileSystem::openForReading(path);
    }
    int openBeneath(int directory, const std::string& relative) const override {
        return fault("openBeneath " + relative)
                   ? -1
                   : base::FileSystem::openBeneath(directory, relative);
    }
    long long readAt(int fd, void* data, size_t size, uint64_t offset) const override {
        return fault("readAt " + nameOf(fd) + " at " + std::to_string(offset))
                   ? -1
                   : base::FileSystem::readAt(fd, data, size, offset);
    }
    bool status(const std::string& path, struct stat& st, bool followLinks) const override {
        return !fault("status " + path) && base::FileSystem::status(path, st, followLinks);
    }
    bool freeSpace(const std::string& path, uint64_t& bytes) const override {
        return !fault("freeSpace " + path) && base::FileSystem::freeSpace(path, bytes);
    }
    bool makeDirectory(const std::string& path, unsigned mode) const override {
        return !fault("makeDirectory " + path) && base::FileSystem::makeDirectory(path, mode);
    }
    bool makeUniqueDirectory(std::string& pathTemplate) const override {
        return !fault("makeUniqueDirectory " + pathTemplate) &&
               base::FileSystem::makeUniqueDirectory(pathTemplate);
    }
    int makeUniqueFile(std::string& pathTemplate, int suffixLength) const override {
        return fault("makeUniqueFile " + pathTemplate)
                   ? -1
                   : base::FileSystem::makeUniqueFile(pathTemplate, suffixLength);
    }
    int openForWriting(const std::string& path) const override {
        return fault("openForWriting " + path) ? -1 : base::FileSystem::openForWriting(path);
    }
    int openForWritingAt(int directory, const std::string& name, unsigned mode,
                         bool exclusive) const override {
        return fault("openForWritingAt " + name)
                   ? -1
                   : base::FileSystem::openForWritingAt(directory, name, mode, exclusive);
    }
    bool writeAll(int fd, const void* data, size_t size) const override {
        return !fault("writeAll") && base::FileSystem::writeAll(fd, data, size);
    }
    bool writeAllAt(int fd, const void* data, size_t size, uint64_t offset) const override {
        return !fault("writeAllAt") && base::FileSystem::writeAllAt(fd, data, size, offset);
    }
    bool rename(const std::string& from, const std::string& to) const override {
        return !fault("rename " + to) && base::FileSystem::rename(from, to);
    }
    bool renameAt(int fromDirectory, const std::string& from, int toDirectory,
                  const std::string& to) const override {
        return !fault("renameAt " + to) &&
               base::FileSystem::renameAt(fromDirectory, from, toDirectory, to);
    }
    bool moveNoReplace(const std::string& from, const std::string& to) const override {
        return !fault("moveNoReplace " + to) && base::FileSystem::moveNoReplace(from, to);
    }
    bool remove(const std::string& path) const override {
        return !fault("remove " + path) && base::FileSystem::remove(path);
    }
    bool removeAt(int directory, const std::string& name, bool isDirectory) const override {
        return !fault("removeAt " + name) &&
               base::FileSystem::removeAt(directory, name, isDirectory);
    }

private:
    // The file open at fd, as the system names it.
    static std::string nameOf(int fd) {
        char name[4096];
        const ssize_t n =
            ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name - 1);
        return n > 0 ? std::string(name, static_cast<size_t>(n)) : "?";
    }

    // Counts the operation; true (errno set) when it is the one to fail.
    bool fault(const std::string& operation) const {
        if (count_.fetch_add(1) + 1 != failAt_) return false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failed_ = operation;
        }
        errno = error_;
        return true;
    }

    const uint64_t failAt_;
    const int error_;
    mutable std::atomic<uint64_t> count_{0};
    mutable std::mutex mutex_;
    mutable std::string failed_;
    Use use_;
};

}  // namespace sdts_test
