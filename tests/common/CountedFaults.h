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

#include "host/base/ZlFileSystem.h"

namespace sdts_test {

class CountedFaults : public ZlFileSystem {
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
        return fault("openForReading " + path) ? -1 : ZlFileSystem::openForReading(path);
    }
    int openBeneath(int directory, const std::string& relative) const override {
        return fault("openBeneath " + relative) ? -1
                                                : ZlFileSystem::openBeneath(directory, relative);
    }
    long long readAt(int fd, void* data, size_t size, uint64_t offset) const override {
        return fault("readAt " + nameOf(fd) + " at " + std::to_string(offset))
                   ? -1
                   : ZlFileSystem::readAt(fd, data, size, offset);
    }
    bool status(const std::string& path, struct stat& st, bool followLinks) const override {
        return !fault("status " + path) && ZlFileSystem::status(path, st, followLinks);
    }
    bool freeSpace(const std::string& path, uint64_t& bytes) const override {
        return !fault("freeSpace " + path) && ZlFileSystem::freeSpace(path, bytes);
    }
    bool makeDirectory(const std::string& path, unsigned mode) const override {
        return !fault("makeDirectory " + path) && ZlFileSystem::makeDirectory(path, mode);
    }
    bool makeUniqueDirectory(std::string& pathTemplate) const override {
        return !fault("makeUniqueDirectory " + pathTemplate) &&
               ZlFileSystem::makeUniqueDirectory(pathTemplate);
    }
    int makeUniqueFile(std::string& pathTemplate, int suffixLength) const override {
        return fault("makeUniqueFile " + pathTemplate)
                   ? -1
                   : ZlFileSystem::makeUniqueFile(pathTemplate, suffixLength);
    }
    int openForWriting(const std::string& path) const override {
        return fault("openForWriting " + path) ? -1 : ZlFileSystem::openForWriting(path);
    }
    int openForWritingAt(int directory, const std::string& name, unsigned mode,
                         bool exclusive) const override {
        return fault("openForWritingAt " + name)
                   ? -1
                   : ZlFileSystem::openForWritingAt(directory, name, mode, exclusive);
    }
    bool writeAll(int fd, const void* data, size_t size) const override {
        return !fault("writeAll") && ZlFileSystem::writeAll(fd, data, size);
    }
    bool writeAllAt(int fd, const void* data, size_t size, uint64_t offset) const override {
        return !fault("writeAllAt") && ZlFileSystem::writeAllAt(fd, data, size, offset);
    }
    bool rename(const std::string& from, const std::string& to) const override {
        return !fault("rename " + to) && ZlFileSystem::rename(from, to);
    }
    bool renameAt(int fromDirectory, const std::string& from, int toDirectory,
                  const std::string& to) const override {
        return !fault("renameAt " + to) &&
               ZlFileSystem::renameAt(fromDirectory, from, toDirectory, to);
    }
    bool moveNoReplace(const std::string& from, const std::string& to) const override {
        return !fault("moveNoReplace " + to) && ZlFileSystem::moveNoReplace(from, to);
    }
    bool remove(const std::string& path) const override {
        return !fault("remove " + path) && ZlFileSystem::remove(path);
    }
    bool removeAt(int directory, const std::string& name, bool isDirectory) const override {
        return !fault("removeAt " + name) && ZlFileSystem::removeAt(directory, name, isDirectory);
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
