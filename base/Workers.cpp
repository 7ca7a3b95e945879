#include "base/Workers.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "base/CpuSet.h"

namespace base {

std::size_t WorkerCount(unsigned jobs, std::size_t tasks) {
    const unsigned cores = UsableCores();
    return std::max<std::size_t>(1, std::min<std::size_t>(jobs ? jobs : cores, tasks));
}

void RunOnWorkers(std::size_t workers, const std::function<void()>& work) {
    // Joins what was started on every way out, so that no thread outlives the call.
    class Threads {
    public:
        ~Threads() {
            for (std::thread& t : threads)
                t.join();
        }
        std::vector<std::thread> threads;
    } started;
    try {
        for (std::size_t i = 1; i < workers; ++i)
            started.threads.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked for: those running do the work.
    }
    work();
}

}  // namespace base
