// The program's own failures and its exit statuses.
#pragma once

#include <stdexcept>
#include <string>

namespace ExitStatus {
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;
constexpr int kInterrupted = 130;
}  // namespace ExitStatus

// A failure found by the program itself, with a text a person can act on (it already names
// the file concerned).
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user interrupted the run (SIGINT or SIGTERM); what was started has been stopped and
// cleaned up.
class Interrupted : public std::runtime_error {
public:
    Interrupted() : std::runtime_error("interrupted") {}
};
