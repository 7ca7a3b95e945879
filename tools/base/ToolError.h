// The program's own failures and its exit statuses.
#pragma once

#include <stdexcept>
#include <string>

namespace ExitStatus {
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;
// A run ended by signal N exits 128 + N (130 for SIGINT), as shells report it.
constexpr int kSignalBase = 128;
}  // namespace ExitStatus

// A failure found by the program itself, with a text a person can act on: it names the file
// concerned and says, in plain words, what is wrong. detail, when not empty, is what the
// layers below reported (exception types, GDAL's and libtiff's messages), shown only with
// --verbose.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string& message, std::string detail = {})
        : std::runtime_error(message), detail_(std::move(detail)) {}
    const std::string& detail() const noexcept { return detail_; }

private:
    std::string detail_;
};

// A failure of the place an output goes, not of the transfer: its directory cannot be
// written in. Every other output into that directory would fail the same way.
class DestinationError : public ToolError {
public:
    using ToolError::ToolError;
};

// A command line that cannot be run, found only once the command runs (an unreadable
// --t-srs): reported like the parser's usage errors, exit status 2.
class UsageError : public ToolError {
public:
    using ToolError::ToolError;
};

// A signal ended the run (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE); what was started has
// been stopped and cleaned up on the way out.
class Interrupted : public std::runtime_error {
public:
    Interrupted() : std::runtime_error("interrupted") {}
};
