#include "tools/base/Interrupt.h"

#include <atomic>
#include <csignal>

#include "tools/base/ToolError.h"

namespace {

constexpr int kHandledSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

std::atomic<int> g_signal{0};
base::StopFlag g_stop;
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free cell");
static_assert(std::atomic<bool>::is_always_lock_free, "the handler needs a lock-free flag");

// The first signal is kept; a further one changes nothing: the run is already stopping, and
// cutting it short would leave the temporary files and the partial output behind.
extern "C" void onInterrupt(int signal) {
    int none = 0;
    g_signal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
    g_stop.store(true, std::memory_order_relaxed);
}

}  // namespace

void InstallInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait in the thread the signal lands on must end (see Interrupt.h).
    action.sa_flags = 0;
    for (int signal : kHandledSignals) {
        // A signal ignored on entry stays ignored: "nohup sdts-import ..." is to survive a
        // hangup, and a job started in the background by a shell ignores SIGINT.
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

bool InterruptRequested() {
    return g_signal.load(std::memory_order_relaxed) != 0;
}

int InterruptSignal() {
    return g_signal.load(std::memory_order_relaxed);
}

void ThrowIfInterrupted() {
    if (InterruptRequested()) throw Interrupted();
}

base::StopFlag* InterruptFlag() {
    return &g_stop;
}
