// Runs the built sdts-import as a user runs it: in a working directory, with its standard
// output and error captured and its exit status taken; optionally sent a signal once its
// standard error shows a given text, optionally under a file size or address-space limit.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tools_test {

struct ProgramResult {
    int exitStatus = -1;  // the status it exited with; -1 when killed by a signal
    int signal = 0;       // the signal that killed it, 0 when it exited
    std::string out;
    std::string err;
    bool interruptSent = false;
    // From the interruption (or whenErrorHas) to the end of the program; -1 without one.
    double secondsAfterInterrupt = -1;
    long peakRssKb = 0;  // the program's peak resident memory
    // With readErrorOnlyOnce: whether it became true while the program ran, before the pipe
    // was read.
    bool metWhileStalled = false;

    // The last line of standard error (without its newline).
    std::string lastErrorLine() const;
};

struct ProgramOptions {
    std::filesystem::path workingDirectory;  // empty: the test's own
    std::vector<std::string> environment;    // "NAME=value" added to the test's environment
    // When not empty: interruptSignal is sent once standard error holds this text, after
    // whenErrorHas has run (when set).
    std::string interruptWhenErrorHas;
    std::function<void()> whenErrorHas;
    // When above 0 (and no text is waited for): interruptSignal is sent this long after the
    // start, if the program still runs.
    double interruptAfterSeconds = 0;
    int interruptSignal = 2;  // SIGINT
    // With whenErrorHas set, only it runs: no signal is sent.
    bool onlyRunWhenErrorHas = false;
    // When above 0: the file size limit (ulimit -f) in blocks of 1024 bytes.
    long fileSizeLimitBlocks = 0;
    // When above 0: the address-space limit (ulimit -v) in KiB.
    long addressSpaceLimitKb = 0;
    // When set: standard error goes to a pipe of one page that nobody reads until this returns
    // true (asked as the program runs), or stallSeconds have passed; then it is read to the
    // end. A program whose writes to it wait stalls meanwhile.
    std::function<bool()> readErrorOnlyOnce;
    double stallSeconds = 30;
    // Standard output a pipe whose reader has gone: a write to it raises SIGPIPE.
    bool outputClosed = false;
    double timeoutSeconds = 300;  // then the program is killed and the test fails
};

// Runs the program with args (without the program's name).
ProgramResult RunProgram(const std::vector<std::string>& args,
                         const ProgramOptions& options = ProgramOptions());

}  // namespace tools_test
