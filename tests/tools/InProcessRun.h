// The program's commands run inside the test process, as main runs them: parsed, run, and a
// failure turned into the exit status and the error line's text. What the commands print on the
// standard streams goes to a file for the length of the run, so that a sweep of hundreds of
// runs keeps the test's own output readable. For tests that replace a layer of the process (the
// file system), which a separate program would not see.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/base/Interrupt.h"
#include "tools/base/ToolError.h"
#include "tools/commands/CommandLine.h"
#include "tools/commands/Commands.h"
#include "tools/display/FailureText.h"

namespace tools_test {

struct InProcessResult {
    int exitStatus = -1;
    std::string error;  // the error line's text, without "sdts-import: error: "
};

// Sends standard output and error to /dev/null while alive.
class QuietStreams {
public:
    QuietStreams() {
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut_ = ::dup(1);
        savedErr_ = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::close(null);
    }
    ~QuietStreams() {
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(savedOut_, 1);
        ::dup2(savedErr_, 2);
        ::close(savedOut_);
        ::close(savedErr_);
    }
    QuietStreams(const QuietStreams&) = delete;
    QuietStreams& operator=(const QuietStreams&) = delete;

private:
    int savedOut_;
    int savedErr_;
};

inline InProcessResult RunInProcess(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"sdts-import"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    const ParseOutcome parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    InProcessResult result;
    if (!parsed.run) {
        result.exitStatus = parsed.exitStatus;
        result.error = parsed.standardError;
        return result;
    }
    const CommandLine& commandLine = parsed.commandLine;
    QuietStreams quiet;
    try {
        switch (commandLine.command) {
            case Command::Info:
                result.exitStatus = RunInfoCommand(commandLine);
                break;
            case Command::Import:
                result.exitStatus = RunImportCommand(commandLine);
                break;
            case Command::Batch:
                result.exitStatus = RunBatchCommand(commandLine);
                break;
            case Command::Mosaic:
                result.exitStatus = RunMosaicCommand(commandLine);
                break;
            case Command::Demo:
                result.exitStatus = RunDemoCommand(commandLine);
                break;
        }
    } catch (const Interrupted&) {
        result.exitStatus = ExitStatus::kSignalBase + InterruptSignal();
    } catch (const UsageError& e) {
        result.exitStatus = ExitStatus::kUsage;
        result.error = e.what();
    } catch (...) {
        result.exitStatus = ExitStatus::kFailure;
        result.error = DescribeFailure(std::current_exception()).plain;
    }
    return result;
}

}  // namespace tools_test
