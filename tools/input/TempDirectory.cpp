#include "tools/input/TempDirectory.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileSystem.h"
#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"

namespace fs = std::filesystem;

const char* const kOwnerMarkerName = ".sdts-import-owner";

namespace {

constexpr size_t kRandomLength = 6;  // mkdtemp's XXXXXX

// Removes everything the directory open at fd holds, relative to it and never through a
// link; a directory that arrived without rights gets the user's back first. True when it is
// empty at the end.
bool removeContents(int fd) {
    const base::FileSystem& files = base::FileSystem::current();
    const int listed = ::dup(fd);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0) ::close(listed);
        return false;
    }
    // The duplicate shares the descriptor's position: from the start, also the second time.
    ::rewinddir(dir);
    bool empty = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (files.removeAt(fd, name, false)) continue;
        if (errno == ENOENT) continue;
        if (errno == EISDIR) {
            const FileDescriptor sub(
                ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.get() >= 0) {
                ::fchmod(sub.get(), S_IRWXU);
                removeContents(sub.get());
            }
            if (files.removeAt(fd, name, true) || errno == ENOENT) continue;
        }
        empty = false;
    }
    ::closedir(dir);
    return empty;
}

// Removes the directory named name in the directory open at parent, with everything in it,
// provided that name still holds the directory whose identity is self (never another made
// meanwhile under the same name), relative to the two descriptors and never through a link. A
// removal the system refuses once is tried again before anything is left behind.
void removeTreeAt(int parent, const std::string& name, int fd, const struct stat& self) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        removeContents(fd);
        struct stat there {};
        if (::fstatat(parent, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
            there.st_dev != self.st_dev || there.st_ino != self.st_ino) {
            return;  // gone, or the name holds something else now
        }
        if (base::FileSystem::current().removeAt(parent, name, true)) return;
    }
}

// Removes the directory open at fd with everything in it, wherever it is now: through the
// descriptor, and the directory itself under the name /proc/self/fd gives it now (reference),
// removed only while that name still holds this very directory; where the system does not
// name descriptors, under path (where it was made).
void removeOpenTree(int fd, const fs::path& reference, const fs::path& path) {
    struct stat self {};
    if (fd < 0 || ::fstat(fd, &self) != 0) return;
    if (self.st_nlink == 0) {  // removed already: what it holds goes all the same
        removeContents(fd);
        return;
    }
    std::error_code linkError;
    const fs::path now = reference == path ? path : fs::read_symlink(reference, linkError);
    if (linkError) {
        removeContents(fd);
        return;
    }
    const FileDescriptor parent(
        ::open(now.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0) {
        removeContents(fd);
        return;
    }
    removeTreeAt(parent.get(), now.filename().string(), fd, self);
}

std::string readSmallFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char buffer[512];
    in.read(buffer, sizeof buffer);
    text.assign(buffer, static_cast<size_t>(in.gcount()));
    return text;
}

// The owner's marker of the directory open at fd, read through the descriptor ("" when there
// is none: one being made this very moment).
std::string readMarker(int fd) {
    const FileDescriptor marker(
        ::openat(fd, kOwnerMarkerName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (marker.get() < 0) return "";
    char buffer[512];
    const ssize_t n = ::read(marker.get(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

std::string bootId() {
    return firstLine(readSmallFile("/proc/sys/kernel/random/boot_id"));
}

// Field 22 of /proc/PID/stat, the process's start time in clock ticks since boot; "" when it
// cannot be read. The command name (field 2) may hold spaces and parentheses: the fields
// after it are counted from its last ')'.
std::string processStartTime(long pid) {
    const std::string stat = readSmallFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return "";
    std::istringstream rest(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && rest >> field; ++i) {
        if (i == 22) return field;
    }
    return "";
}

struct Owner {
    std::string host;
    std::string boot;
    long pid = 0;
    std::string start;
};

std::string ownerText(const Owner& o) {
    return "sdts-import\nhost=" + o.host + "\nboot=" + o.boot + "\npid=" + std::to_string(o.pid) +
           "\nstart=" + o.start + "\n";
}

bool parseOwner(const std::string& text, Owner& owner) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "sdts-import") return false;
    bool havePid = false;
    bool haveStart = false;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "host") owner.host = value;
        if (key == "boot") owner.boot = value;
        if (key == "start") {
            owner.start = value;
            haveStart = true;
        }
        if (key == "pid" && !value.empty() && value.size() < 12 &&
            value.find_first_not_of("0123456789") == std::string::npos) {
            owner.pid = std::stol(value);
            havePid = owner.pid > 0;
        }
    }
    return havePid && haveStart;
}

// This process as its marker names it, worked out once (and again in a child a fork made,
// which has another id).
Owner thisProcess() {
    static std::mutex mutex;
    static Owner self;
    const std::lock_guard<std::mutex> lock(mutex);
    const long pid = static_cast<long>(::getpid());
    if (self.pid != pid) {
        self.host = hostName();
        self.boot = bootId();
        self.pid = pid;
        self.start = processStartTime(pid);
    }
    return self;
}

// RemoveLeftovers the first time this process makes a directory of prefix in parent: a run
// that dies later leaves its directories for the next run, not for this one.
void removeLeftoversOnce(const fs::path& parent, const std::string& prefix) {
    static std::mutex mutex;
    static std::set<std::pair<fs::path, std::string>> done;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!done.insert({parent, prefix}).second) return;
    }
    RemoveLeftovers(parent, prefix);
}

// True only when the owner is surely gone; any doubt keeps the directory.
bool ownerGone(const Owner& owner, const Owner& self) {
    if (owner.host != self.host) return false;
    if (!owner.boot.empty() && !self.boot.empty() && owner.boot != self.boot) return true;
    if (owner.pid == self.pid && owner.start == self.start) return false;
    if (::kill(static_cast<pid_t>(owner.pid), 0) != 0 && errno == ESRCH) return true;
    // The id is in use: by the owner, or by a process started later under a reused id.
    const std::string start = processStartTime(owner.pid);
    return !start.empty() && !owner.start.empty() && start != owner.start;
}

// prefix + digits + "-" + six characters.
bool hasLeftoverName(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = name.substr(prefix.size());
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || rest.size() != dash + 1 + kRandomLength) {
        return false;
    }
    return rest.find_first_not_of("0123456789") == dash;
}

}  // namespace

fs::path SystemTempDirectory() {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : dir;
}

std::size_t RemoveLeftovers(const fs::path& parent, const std::string& prefix) {
    const Owner self = thisProcess();
    // Everything relative to the parent's descriptor and each leftover's own: a name swapped
    // for a link or another directory meanwhile (the parent may be shared, as /tmp is) is
    // never followed nor removed.
    const FileDescriptor dir(
        ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return 0;
    std::vector<std::string> names;
    {
        const int listed = ::dup(dir.get());
        DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
        if (!listing) {
            if (listed >= 0) ::close(listed);
            return 0;
        }
        while (const dirent* entry = ::readdir(listing)) {
            if (hasLeftoverName(entry->d_name, prefix)) names.emplace_back(entry->d_name);
        }
        ::closedir(listing);
    }
    size_t removed = 0;
    for (const std::string& name : names) {
        const FileDescriptor leftover(
            ::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (leftover.get() < 0 || ::fstat(leftover.get(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::getuid()) {
            continue;
        }
        Owner owner;
        if (!parseOwner(readMarker(leftover.get()), owner)) continue;
        if (!ownerGone(owner, self)) continue;
        removeTreeAt(dir.get(), name, leftover.get(), st);
        ++removed;
    }
    return removed;
}

TempDirectory::TempDirectory(const fs::path& parent, const std::string& prefix) {
    removeLeftoversOnce(parent, prefix);
    const base::FileSystem& files = base::FileSystem::current();
    const Owner self = thisProcess();
    std::string pattern =
        (parent / (prefix + std::to_string(self.pid) + "-" + std::string(kRandomLength, 'X')))
            .string();
    if (!files.makeUniqueDirectory(pattern)) {
        throw ToolError(parent.string() +
                        ": cannot make a temporary directory there: " + SystemErrorText(errno));
    }
    path_ = pattern;
    descriptor_ = FileDescriptor(files.openForReading(path_.string()));
    struct stat st {};
    if (descriptor_.get() < 0 || ::fstat(descriptor_.get(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        const int error = descriptor_.get() < 0 ? errno : ENOTDIR;
        descriptor_ = FileDescriptor();
        for (int attempt = 0; attempt < 2 && !files.remove(path_.string()); ++attempt) {
        }
        throw ToolError(parent.string() + ": cannot open the temporary directory made there: " +
                        SystemErrorText(error));
    }
    // Whether the system names open descriptors (Linux's /proc), looked at once per process.
    static const bool namesDescriptors = [] {
        std::error_code ec;
        return fs::is_directory("/proc/self/fd", ec);
    }();
    reference_ =
        namesDescriptors ? fs::path("/proc/self/fd/" + std::to_string(descriptor_.get())) : path_;
    // Written under another name and renamed into place, so that a run looking for leftovers
    // reads the whole mark or none.
    const std::string partial = std::string(kOwnerMarkerName) + ".new";
    const std::string text = ownerText(self);
    const FileDescriptor marker(files.openForWritingAt(descriptor_.get(), partial, 0600, true));
    const bool written =
        marker.get() >= 0 && files.writeAll(marker.get(), text.data(), text.size()) &&
        files.renameAt(descriptor_.get(), partial, descriptor_.get(), kOwnerMarkerName);
    if (!written) {
        const int error = errno;
        removeOpenTree(descriptor_.get(), reference_, path_);
        throw ToolError(parent.string() + ": cannot write in a temporary directory there: " +
                        (error ? SystemErrorText(error) : "the write failed"));
    }
}

TempDirectory::TempDirectory(const std::string& prefix)
    : TempDirectory(SystemTempDirectory(), prefix) {}

TempDirectory::~TempDirectory() {
    removeOpenTree(descriptor_.get(), reference_, path_);
}
