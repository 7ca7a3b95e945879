#include "base/OpenBeneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__linux__) && __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#define SIO_HAVE_OPENAT2 1
#endif

#include <atomic>
#include <cerrno>
#include <deque>
#include <vector>

namespace base {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel: ELOOP after 40 links in one resolution

// A descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The '/'-separated components of a name, empty ones and "." dropped.
std::deque<std::string> components(const std::string& name) {
    std::deque<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (end > start && !(end - start == 1 && name[start] == '.')) {
            parts.push_back(name.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

int fail(int error) {
    errno = error;
    return -1;
}

// The walk: each component looked at without following it; a link's text takes its place in
// the name, a ".." steps back to the directory it was entered from (never above the start).
int walkBeneath(int directory, const std::string& relative, int flags) {
    if (!relative.empty() && relative.front() == '/') return fail(EXDEV);
    std::deque<std::string> pending = components(relative);
    std::vector<Descriptor> entered;  // the directories below the start, innermost last
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        const int here = entered.empty() ? directory : entered.back().get();
        if (name == "..") {
            if (entered.empty()) return fail(EXDEV);
            entered.pop_back();
            continue;
        }
        struct stat st {};
        if (::fstatat(here, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinks) return fail(ELOOP);
            std::vector<char> text(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
            const ssize_t n = ::readlinkat(here, name.c_str(), text.data(), text.size());
            if (n < 0) return -1;
            if (n == 0 || static_cast<size_t>(n) >= text.size()) return fail(ENOENT);
            const std::string target(text.data(), static_cast<size_t>(n));
            if (target.front() == '/') return fail(EXDEV);
            const std::deque<std::string> inner = components(target);
            pending.insert(pending.begin(), inner.begin(), inner.end());
            continue;
        }
        if (pending.empty()) {
            // The last component: opened as it was looked at (a link put there meanwhile is
            // refused, ELOOP).
            return ::openat(here, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
        }
        if (!S_ISDIR(st.st_mode)) return fail(ENOTDIR);
        Descriptor next(
            ::openat(here, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) return -1;
        entered.push_back(std::move(next));
    }
    // The name came back to a directory: opened as such.
    return ::openat(entered.empty() ? directory : entered.back().get(), ".", flags | O_CLOEXEC);
}

#ifdef SIO_HAVE_OPENAT2
// False once the kernel (or a filter in front of it) has refused openat2 itself.
std::atomic<bool> openat2Works{true};
#endif

}  // namespace

int OpenBeneath(int directory, const std::string& relative, int flags) {
#ifdef SIO_HAVE_OPENAT2
    if (openat2Works.load(std::memory_order_relaxed)) {
        struct open_how how {};
        how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const std::string name = relative.empty() ? std::string(".") : relative;
        long fd = 0;
        do {
            fd = ::syscall(SYS_openat2, directory, name.c_str(), &how, sizeof how);
        } while (fd < 0 && (errno == EAGAIN || errno == EINTR));
        if (fd >= 0) return static_cast<int>(fd);
        // ENOSYS: a kernel without it; EPERM: a filter that refuses it (or the file itself,
        // which the walk then says again).
        if (errno != ENOSYS && errno != EPERM) return -1;
        if (errno == ENOSYS) openat2Works.store(false, std::memory_order_relaxed);
    }
#endif
    return walkBeneath(directory, relative, flags);
}

}  // namespace base
