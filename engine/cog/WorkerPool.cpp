/*
 * Runs tasks from one first-in, first-out queue on a fixed set of threads and tracks them per
 * group in a shared state block. A task is counted in its group's pending before it enters the
 * queue and discounted once it has ended or been dropped, so waiters watch for pending to reach 0.
 * The pool's mutex guards the queue and a group's mutex its own counters and flags; the two are
 * not held together. A chain keeps its own list of tasks and feeds them through a drain task in
 * its group.
 */
#include "engine/cog/WorkerPool.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/CpuSet.h"

namespace engine {

struct WorkerPool::GroupState {
    std::mutex mutex;
    std::condition_variable idle;
    size_t pending = 0;  // handed in and not yet ended (or dropped)
    bool cancelled = false;
    std::exception_ptr failure;
};

unsigned WorkerPool::configuredThreads() {
    if (const char* text = std::getenv("SDTS_IMPORT_THREADS")) {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // The whole text must be a number: "8x" falls through to the core count, and so does one
        // too large for long, which strtol turns into LONG_MAX.
        if (end != text && *end == '\0' && value >= 1 && value <= 1024) {
            return static_cast<unsigned>(value);
        }
    }
    return base::UsableCores();
}

WorkerPool& WorkerPool::instance() {
    static WorkerPool pool(configuredThreads());
    return pool;
}

WorkerPool::WorkerPool(unsigned threads) {
    threads = std::max(threads, 1u);
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { work_(); });
}

WorkerPool::~WorkerPool() {
    {
        // Without the lock, a worker that has just found nothing to do but is not yet asleep could
        // miss the wake-up, and join() would hang.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void WorkerPool::submit_(const std::shared_ptr<GroupState>& group, std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(Entry{group, std::move(task)});
    }
    wake_.notify_one();
}

// The caller must subtract the returned count from the group's pending, or its waiters never wake.
// The stable partition keeps the other groups' tasks in their order.
size_t WorkerPool::dropQueued_(const GroupState* group) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto kept = std::stable_partition(
        queue_.begin(), queue_.end(), [group](const Entry& e) { return e.group.get() != group; });
    const size_t dropped = static_cast<size_t>(queue_.end() - kept);
    queue_.erase(kept, queue_.end());
    return dropped;
}

void WorkerPool::work_() {
    for (;;) {
        Entry entry;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and nothing is left to do
            entry = std::move(queue_.front());
            queue_.pop_front();
        }
        // The entry's shared pointer keeps this state alive to the end of the pass, even when the
        // last decrement lets the TaskGroup be destroyed.
        GroupState& group = *entry.group;
        bool skip = false;
        {
            std::lock_guard<std::mutex> lock(group.mutex);
            // A task already taken off the queue, or added just after a sweep of it, escapes
            // dropQueued_; this check catches it.
            skip = group.cancelled;
        }
        std::exception_ptr failure;
        if (!skip) {
            try {
                entry.task();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        entry.task = nullptr;  // what the task holds goes before its group hears it has ended
        size_t dropped = 0;
        if (failure) {
            {
                std::lock_guard<std::mutex> lock(group.mutex);
                if (!group.failure) group.failure = failure;
                // Set before the sweep, so that run() accepts nothing new while the queue is being
                // cleared.
                group.cancelled = true;
            }
            dropped = dropQueued_(&group);
        }
        std::lock_guard<std::mutex> lock(group.mutex);
        // One for this task and one for each dropped: with 5 pending and 3 dropped, 1 is left,
        // still running elsewhere.
        group.pending -= 1 + dropped;
        if (group.pending == 0) group.idle.notify_all();
    }
}

TaskGroup::TaskGroup(WorkerPool& pool)
    : pool_(pool), state_(std::make_shared<WorkerPool::GroupState>()) {}

// A failure that wait() has not collected is discarded here, not thrown.
TaskGroup::~TaskGroup() {
    cancel();
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->idle.wait(lock, [this] { return state_->pending == 0; });
}

void TaskGroup::run(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->cancelled) return;
        // Counted before it is queued: a worker could otherwise finish the task first and take
        // pending below 0. A task that hands in another is itself still counted, so wait() cannot
        // see 0 in between.
        ++state_->pending;
    }
    pool_.submit_(state_, std::move(task));
}

void TaskGroup::wait() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->idle.wait(lock, [this] { return state_->pending == 0; });
    if (state_->failure) {
        std::exception_ptr failure = state_->failure;
        // A second wait() then returns normally, but the group stays cancelled and takes no more
        // tasks.
        state_->failure = nullptr;
        lock.unlock();
        std::rethrow_exception(failure);
    }
}

void TaskGroup::cancel() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->cancelled = true;
    }
    const size_t dropped = pool_.dropQueued_(state_.get());
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Until this point the dropped tasks still count, so no waiter is released early.
    state_->pending -= dropped;
    if (state_->pending == 0) state_->idle.notify_all();
}

bool TaskGroup::cancelled() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->cancelled;
}

void TaskChain::post(std::function<void()> task) {
    if (group_.cancelled()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(std::move(task));
        // The drain clears running_ under this same mutex, so no task can slip in between its last
        // look at the list and its exit.
        if (running_) return;
        running_ = true;
    }
    group_.run([this] { drain_(); });
}

// Holds one worker until the chain's list is empty, which is what keeps the tasks in order and
// never side by side.
void TaskChain::drain_() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (pending_.empty() || group_.cancelled()) {
                pending_.clear();
                running_ = false;
                return;
            }
            task = std::move(pending_.front());
            pending_.pop_front();
        }
        try {
            // Runs without the mutex, so the task may itself post to this chain.
            task();
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.clear();
            running_ = false;
            // Carries the exception on to work_(), which records it and cancels the group.
            throw;
        }
    }
}

}  // namespace engine
