#include "tools/display/ProgressWriter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <mutex>

namespace progress_writer {

namespace {

// What waits may take no more than this; beyond it even events are dropped (a reader that
// stalls that long has stopped reading).
constexpr size_t kMostWaiting = size_t{4} << 20;

class StandardError {
public:
    static StandardError& instance() {
        static StandardError writer;
        return writer;
    }

    void write(const std::string& text, Line kind) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::fflush(stderr);  // what stdio holds goes first
        drain(false);
        if (!waiting_.empty()) {
            if (kind == Line::Event && waitingBytes_ + text.size() <= kMostWaiting) keep(text);
            return;
        }
        const size_t done = put(text, false);
        if (done < text.size() && (kind == Line::Event || done > 0)) {
            keep(text.substr(done));  // a line begun is finished, whatever it tells
        }
    }

    void writeAndWait(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::fflush(stderr);
        if (!text.empty()) keep(text);
        drain(true);
        waiting_.clear();
        waitingBytes_ = 0;
    }

private:
    StandardError() {
        struct stat st {};
        if (::fstat(2, &st) != 0) return;
        if (S_ISSOCK(st.st_mode)) {
            socket_ = true;
        } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
            // A description of its own: O_NONBLOCK here leaves the shared one as it was.
            fd_ = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd_ < 0) fd_ = 2;  // then plain, blocking writes
        }
    }

    // Writes from text what the stream takes (all, with wait); the bytes written.
    size_t put(const std::string& text, bool wait) {
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = 0;
            if (socket_) {
                n = ::send(2, text.data() + done, text.size() - done, wait ? 0 : MSG_DONTWAIT);
            } else {
                n = ::write(fd_, text.data() + done, text.size() - done);
            }
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait) {
                struct pollfd p {
                    socket_ ? 2 : fd_, POLLOUT, 0
                };
                if (::poll(&p, 1, -1) < 0 && errno != EINTR) break;
                continue;
            }
            break;  // EAGAIN without wait, or the reader gone (EPIPE): nothing more now
        }
        return done;
    }

    // Writes what waits, in order, as far as the stream takes it (all, with wait).
    void drain(bool wait) {
        while (!waiting_.empty()) {
            std::string& first = waiting_.front();
            const size_t done = put(first, wait);
            waitingBytes_ -= done;
            if (done < first.size()) {
                first.erase(0, done);
                if (!wait) return;
                break;  // the reader is gone
            }
            waiting_.pop_front();
        }
    }

    void keep(const std::string& text) {
        waiting_.push_back(text);
        waitingBytes_ += text.size();
    }

    std::mutex mutex_;
    int fd_ = 2;
    bool socket_ = false;
    std::deque<std::string> waiting_;
    size_t waitingBytes_ = 0;
};

}  // namespace

void Write(std::FILE* out, const std::string& text, Line kind) {
    if (out == stderr) {
        StandardError::instance().write(text, kind);
        return;
    }
    std::fputs(text.c_str(), out);
    std::fflush(out);
}

void WriteAndWait(const std::string& text) {
    StandardError::instance().writeAndWait(text);
}

}  // namespace progress_writer
