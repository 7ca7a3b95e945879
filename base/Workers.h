// The threads a batch and a mosaic run their transfers on: how many, and one piece of work run
// on that many at once. Every thread started is joined before RunOnWorkers returns or throws.
#pragma once

#include <cstddef>
#include <functional>

namespace base {

// The threads for tasks pieces of work: jobs (-j N), else the number of cores the process may use
// (its CPU affinity and quota, base::UsableCores); at most tasks, at least 1.
std::size_t WorkerCount(unsigned jobs, std::size_t tasks);

// Runs work on workers threads at once, the calling thread being one of them, and returns
// when every one has returned. When the system gives fewer threads, those that started do
// the work (at least the calling thread). What work throws on the calling thread is thrown
// once the others have returned; work must not throw on the others.
void RunOnWorkers(std::size_t workers, const std::function<void()>& work);

}  // namespace base
