/*
 * Runs the program under test as a child process and gathers its exit status or signal, output,
 * error text, peak memory and timing for the tests. The arguments, environment and file actions
 * are prepared before the spawn; a loop then polls the child every 5 ms, and in the same pass
 * feeds the error pipe, sends the interrupt and enforces the deadline. Output normally goes to
 * files in a temporary directory that are read once the child has ended, so a full pipe cannot
 * stall it. Only a test that wants such a stall gets a pipe for standard error.
 */
#include "tests/tools/ProgramRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/common/TempDir.h"

extern char** environ;

namespace tools_test {

namespace {

// A file that does not exist reads as an empty string, as standard output does when it went to a
// pipe instead.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string ProgramResult::lastErrorLine() const {
    std::string text = err;
    // Trailing newlines go first, so "a\nb\n\n" gives "b"; text of newlines alone gives "".
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

ProgramResult RunProgram(const std::vector<std::string>& args, const ProgramOptions& options) {
    sdts_test::TempDir capture;
    const std::filesystem::path outPath = capture / "stdout";
    const std::filesystem::path errPath = capture / "stderr";

    std::vector<std::string> argStrings{SDTS_IMPORT_PROGRAM};
    std::string limits;
    // The limits are chained with &&, so the program does not start if the shell cannot set one.
    if (options.fileSizeLimitBlocks > 0) {
        limits += "ulimit -f " + std::to_string(options.fileSizeLimitBlocks) + " && ";
    }
    if (options.addressSpaceLimitKb > 0) {
        limits += "ulimit -v " + std::to_string(options.addressSpaceLimitKb) + " && ";
    }
    if (!limits.empty()) {
        // The shell sets the limits, then becomes the program.
        argStrings = {"/bin/sh", "-c", limits + "exec \"$0\" \"$@\"", SDTS_IMPORT_PROGRAM};
    }
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into argStrings, which must not change from here until the spawn.
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The test's environment, the options' settings in place of its own of the same names.
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The name keeps its "=", so that a setting of "PATH=" does not also replace an entry such
        // as "PATHS=".
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& set : options.environment)
            replaced = replaced || set.compare(0, name.size(), name) == 0;
        if (!replaced) envStrings.push_back(entry);
    }
    envStrings.insert(envStrings.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int outPipe[2] = {-1, -1};
    // Both ends close on exec; the copy made as descriptor 1 does not, so the child keeps just
    // that one.
    if (options.outputClosed && ::pipe2(outPipe, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    int errPipe[2] = {-1, -1};
    if (options.readErrorOnlyOnce) {
        if (::pipe2(errPipe, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "cannot make a pipe";
            return ProgramResult();
        }
        ::fcntl(errPipe[1], F_SETPIPE_SZ, 4096);  // the smallest a pipe holds
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    if (!options.workingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    }
    // The child starts with the signals it handles at their defaults, whatever the test
    // runner set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ})
        sigaddset(&defaults, signal);
    // Ignored signals stay ignored across an exec, so they must be reset here; the set takes
    // effect only with the flag on the next line.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    ProgramResult result;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child must hold the only write end, or the final read would never see the end of the
    // pipe.
    if (errPipe[1] >= 0) ::close(errPipe[1]);
    for (int fd : outPipe) {  // the reader gone before the program writes
        if (fd >= 0) ::close(fd);
    }
    bool reading = !options.readErrorOnlyOnce;
    std::string piped;
    const auto readPipe = [&] {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(errPipe[0], buffer, sizeof buffer);
            if (n <= 0) return;
            piped.append(buffer, static_cast<size_t>(n));
        }
    };
    // Only the read end stops blocking, so the loop can poll it; the child's writes to a full pipe
    // still block.
    if (errPipe[0] >= 0) ::fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
    // posix_spawn returns the error number itself and does not report it through errno.
    if (spawned != 0) {
        if (errPipe[0] >= 0) ::close(errPipe[0]);
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
        return result;
    }

    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration<double>(options.timeoutSeconds);
    int status = 0;
    std::chrono::steady_clock::time_point interruptedAt;
    for (;;) {
        struct rusage usage {};
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            result.peakRssKb = usage.ru_maxrss;
            break;
        }
        // Until the callback returns true or stallSeconds pass, nothing is read, so a child that
        // writes more than the pipe holds blocks. Once reading has begun the callback is not
        // called again.
        if (!reading) {
            const bool met = options.readErrorOnlyOnce();
            result.metWhileStalled = met;
            reading = met || std::chrono::steady_clock::now() - start >
                                 std::chrono::duration<double>(options.stallSeconds);
        }
        if (reading && errPipe[0] >= 0) readPipe();
        const bool sentBefore = result.interruptSent;
        // interruptSent is also set when only the callback ran, so this happens once per run. The
        // search rereads the whole error file at each poll, so text that arrives in pieces is
        // still found.
        if (!options.interruptWhenErrorHas.empty() && !result.interruptSent &&
            readAll(errPath).find(options.interruptWhenErrorHas) != std::string::npos) {
            if (options.whenErrorHas) options.whenErrorHas();
            if (!options.onlyRunWhenErrorHas) kill(pid, options.interruptSignal);
            result.interruptSent = true;
        }
        // The timed interrupt applies only when no text to wait for is given.
        if (options.interruptWhenErrorHas.empty() && options.interruptAfterSeconds > 0 &&
            !result.interruptSent &&
            std::chrono::steady_clock::now() - start >
                std::chrono::duration<double>(options.interruptAfterSeconds)) {
            kill(pid, options.interruptSignal);
            result.interruptSent = true;
        }
        if (result.interruptSent && !sentBefore) interruptedAt = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() > deadline) {
            // The child is reaped here, so the result then reports SIGKILL as its signal unless it
            // ended by itself just before.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "sdts-import did not finish in " << options.timeoutSeconds << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Counted from the interrupt, or from the callback's return, to the end of the loop, so it may
    // include one poll's wait of about 5 ms.
    if (result.interruptSent) {
        result.secondsAfterInterrupt =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - interruptedAt).count();
    }
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = readAll(outPath);
    if (errPipe[0] >= 0) {
        ::fcntl(errPipe[0], F_SETFL, 0);
        readPipe();
        ::close(errPipe[0]);
        result.err = piped;
    } else {
        result.err = readAll(errPath);
    }
    return result;
}

}  // namespace tools_test
