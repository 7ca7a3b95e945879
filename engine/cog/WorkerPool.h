// The process-wide pool of worker threads that the raster writers share, and the
// task groups through which a writer hands it work, waits for it and cancels it.
//
// The pool starts on first use with one thread per core the process may use (base::UsableCores:
// its CPU affinity and cgroup quota; at least one), or with the number the environment variable
// SDTS_IMPORT_THREADS gives (1 to 1024; other values are
// ignored), and joins its threads when the process exits. Tasks of all groups run in the order
// they were handed in. A task must not wait for another task: it may only hand in more.
//
// A child process made by fork() gets none of the threads: it must not hand the pool work.
//
// Failures: a task that throws cancels its group (its tasks not yet started are dropped) and the
// group's wait() throws the first exception again. Nothing is left behind by a cancelled group
// once wait() (or its destructor) has returned.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class WorkerPool {
public:
    // The process's pool, started on the first call.
    static WorkerPool& instance();
    // A pool of its own (at least one thread), for tests and benchmarks that compare thread
    // counts within one process; everything else shares instance().
    explicit WorkerPool(unsigned threads);
    // Joins the threads once the queue is empty.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    unsigned threadCount() const { return static_cast<unsigned>(threads_.size()); }

    // The number of threads the pool starts with: SDTS_IMPORT_THREADS when valid, otherwise
    // base::UsableCores().
    static unsigned configuredThreads();

    // Shared by a group and its queued tasks; not for other use.
    struct GroupState;

private:
    friend class TaskGroup;
    struct Entry {
        std::shared_ptr<GroupState> group;
        std::function<void()> task;
    };

    void submit_(const std::shared_ptr<GroupState>& group, std::function<void()> task);
    // Drops the queued tasks of group; returns how many.
    size_t dropQueued_(const GroupState* group);
    void work_();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Entry> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Tasks of one client of the pool. run() may be called from any thread, also from inside a task
// of the group; wait(), cancel() and the destructor from the owner's thread.
class TaskGroup {
public:
    explicit TaskGroup(WorkerPool& pool = WorkerPool::instance());
    // Cancels what has not started and waits for the rest.
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Queues task on the pool; dropped at once when the group is cancelled.
    void run(std::function<void()> task);
    // Blocks until every task handed in (including those handed in by tasks) has ended; throws
    // the first exception a task threw, once.
    void wait();
    // Drops the tasks not yet started; running ones end by themselves (they may look at
    // cancelled()). Later run() calls are dropped too.
    void cancel();
    bool cancelled() const;
    unsigned threadCount() const { return pool_.threadCount(); }

private:
    WorkerPool& pool_;
    std::shared_ptr<WorkerPool::GroupState> state_;
};

// Runs its tasks one after another in the order they were handed in, as tasks of a group, so
// that stateful work (a running sum over rows, say) can be fed from several threads. Must stay
// alive until the group's wait() has returned.
class TaskChain {
public:
    explicit TaskChain(TaskGroup& group) : group_(group) {}
    TaskChain(const TaskChain&) = delete;
    TaskChain& operator=(const TaskChain&) = delete;

    void post(std::function<void()> task);

private:
    void drain_();

    TaskGroup& group_;
    std::mutex mutex_;
    std::deque<std::function<void()>> pending_;
    bool running_ = false;
};

}  // namespace engine
