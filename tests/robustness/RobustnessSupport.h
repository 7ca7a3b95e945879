// Helpers of the robustness tests: how an import ended, told as a word; runs of a test body
// in a child process under resource limits; the destination directory's contents.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <exception>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "base/BaseException.h"
#include "iso8211/sio_Exception.h"
#include "plugin/ZlImportSDTS.h"

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space: an address-space
// limit cannot be used under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ROBUSTNESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ROBUSTNESS_SANITIZED 1
#endif
#endif
#ifndef ROBUSTNESS_SANITIZED
#define ROBUSTNESS_SANITIZED 0
#endif

namespace robustness {

namespace fs = std::filesystem;
using VISTREL::Solvers::ZlImportSDTS;

// How a call ended: "ok", "false", the host exception's type name, "sio_Exception", or
// "untyped" for anything else (a standard exception or no exception object at all).
struct Outcome {
    std::string kind;
    std::string message;

    // A result, or one of the system's own exception types.
    bool typed() const { return kind != "untyped"; }
    bool failed() const { return kind != "ok"; }
    std::string text() const { return message.empty() ? kind : kind + " \"" + message + "\""; }
};

template <class Call>
Outcome outcomeOf(Call&& call) {
    try {
        return {call() ? "ok" : "false", ""};
    } catch (const BaseException& e) {
        return {e.typeName(), e.message()};
    } catch (const sio_Exception& e) {
        return {"sio_Exception", e.message};
    } catch (const std::exception& e) {
        return {"untyped", e.what()};
    } catch (...) {
        return {"untyped", "not an exception object"};
    }
}

// What the host does: ask whether the file can be imported, then import it.
inline Outcome importAsHost(ZlImportSDTS& import, const std::string& source,
                            const std::string& dest) {
    return outcomeOf(
        [&] { return import.CanImportFile(source) && import.ImportData(source, dest); });
}

// The names of the files in a directory.
inline std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        names.insert(entry.path().filename().string());
    return names;
}

// The end of a child process: its report (what the body returned), whether it exited by
// itself, and its peak resident memory.
struct ChildResult {
    std::string report;
    bool exited = false;
    int status = 0;  // exit code, or the signal that ended it
    long peakRssKb = 0;
};

// Runs `body` in a forked child after `limit` has set its resource limits, and returns what
// the body returned. The child ends with _exit, so nothing of the parent's state is torn down
// twice.
inline ChildResult runInChild(const std::function<void()>& limit,
                              const std::function<std::string()>& body) {
    ChildResult result;
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (pid == 0) {
        ::close(fds[0]);
        limit();
        const std::string report = body();
        const char* p = report.data();
        size_t left = report.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<size_t>(n);
        }
        ::close(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            result.report.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    result.peakRssKb = usage.ru_maxrss;
    return result;
}

inline void setLimit(int resource, rlim_t bytes) {
    struct rlimit limit {
        bytes, bytes
    };
    ::setrlimit(resource, &limit);
}

}  // namespace robustness
