// The text of a running task: one thread replaces it while others read it, each seeing the old
// or the new text whole.
#pragma once

#include <mutex>
#include <string>
#include <utility>

class ZlTaskText {
public:
    ZlTaskText() = default;
    explicit ZlTaskText(std::string text) : text_(std::move(text)) {}
    ZlTaskText(const ZlTaskText&) = delete;
    ZlTaskText& operator=(const ZlTaskText&) = delete;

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
