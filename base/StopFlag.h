// A stop flag: the atomic bool one thread sets to ask a running task to stop and the task polls
// between its steps, both indivisibly. Its owner sets and reads it as any atomic bool; a task it
// is handed polls it through stopRequested(), at each point where the task can stop and right
// after it has reported its progress there. A caller that wants to act at those points (a test
// that stops a task at a chosen step, or looks at its progress there) derives from the flag
// and overrides stopRequested(); what it returns is the task's answer. Nothing can fail.
#pragma once

#include <atomic>

namespace base {

class StopFlag : public std::atomic<bool> {
public:
    StopFlag() noexcept : std::atomic<bool>(false) {}
    explicit StopFlag(bool requested) noexcept : std::atomic<bool>(requested) {}
    virtual ~StopFlag() = default;
    StopFlag(const StopFlag&) = delete;
    StopFlag& operator=(const StopFlag&) = delete;
    using std::atomic<bool>::operator=;

    // The task's poll: whether it is to stop here.
    virtual bool stopRequested() const { return load(); }
};

// A task's poll of a flag it may not have been given.
inline bool StopRequested(const StopFlag* stop) {
    return stop && stop->stopRequested();
}

}  // namespace base
