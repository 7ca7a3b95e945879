#include "tools/Interrupt.h"

#include <atomic>
#include <csignal>

#include "tools/ToolError.h"

namespace {

std::atomic<int> g_signals{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free counter");

// A further signal changes nothing: the run is already stopping, and cutting it short would
// leave the temporary files and the partial output behind.
extern "C" void onInterrupt(int) {
    g_signals.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

void InstallInterruptHandlers() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() {
    return g_signals.load(std::memory_order_relaxed) > 0;
}

void ThrowIfInterrupted() {
    if (InterruptRequested()) throw Interrupted();
}
