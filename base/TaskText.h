// The text of a running task: one thread replaces it while others read it, each seeing the old
// or the new text whole.
#pragma once

#include <mutex>
#include <string>
#include <utility>

namespace base {

class TaskText {
public:
    TaskText() = default;
    explicit TaskText(std::string text) : text_(std::move(text)) {}
    TaskText(const TaskText&) = delete;
    TaskText& operator=(const TaskText&) = delete;

    void set(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = text;
    }
    std::string get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
};

}  // namespace base
