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

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"

namespace fs = std::filesystem;

const char* const kOwnerMarkerName = ".sdts-import-owner";

namespace {

constexpr size_t kRandomLength = 6;  // mkdtemp's XXXXXX

// Gives the user write and search rights on every directory below root again, so that an
// archive entry that arrived without them cannot keep its directory from being removed.
void makeRemovable(const fs::path& root) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            ::chmod(it->path().c_str(), S_IRWXU);
        }
    }
}

void removeTree(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) {
        makeRemovable(path);
        fs::remove_all(path, ec);
    }
}

// Removes everything the directory open at fd holds, relative to it and never through a
// link; a directory that arrived without rights gets the user's back first.
void removeContents(int fd) {
    const int listed = ::dup(fd);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0) ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (::unlinkat(fd, name, 0) == 0 || errno != EISDIR) continue;
        const FileDescriptor sub(
            ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sub.get() >= 0) {
            ::fchmod(sub.get(), S_IRWXU);
            removeContents(sub.get());
        }
        ::unlinkat(fd, name, AT_REMOVEDIR);
    }
    ::closedir(dir);
}

// Removes the directory open at fd with everything in it, wherever it is now: its contents
// through the descriptor, then the directory itself under the name /proc/self/fd gives it now
// (reference), removed only while that name still holds this very directory; where the system
// does not name descriptors, under path (where it was made).
void removeOpenTree(int fd, const fs::path& reference, const fs::path& path) {
    if (fd < 0) {
        removeTree(path);
        return;
    }
    removeContents(fd);
    std::error_code linkError;
    const fs::path now = reference == path ? path : fs::read_symlink(reference, linkError);
    struct stat self {};
    if (linkError || ::fstat(fd, &self) != 0 || self.st_nlink == 0) return;  // removed already
    const FileDescriptor parent(
        ::open(now.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat there {};
    if (parent.get() < 0 ||
        ::fstatat(parent.get(), now.filename().c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        there.st_dev != self.st_dev || there.st_ino != self.st_ino) {
        return;
    }
    ::unlinkat(parent.get(), now.filename().c_str(), AT_REMOVEDIR);
}

std::string readSmallFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char buffer[512];
    in.read(buffer, sizeof buffer);
    text.assign(buffer, static_cast<size_t>(in.gcount()));
    return text;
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
    size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(parent.empty() ? fs::path(".") : parent, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        if (!hasLeftoverName(path.filename().string(), prefix)) continue;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
            continue;
        }
        Owner owner;
        if (!parseOwner(readSmallFile(path / kOwnerMarkerName), owner)) continue;
        if (!ownerGone(owner, self)) continue;
        removeTree(path);
        ++removed;
    }
    return removed;
}

TempDirectory::TempDirectory(const fs::path& parent, const std::string& prefix) {
    removeLeftoversOnce(parent, prefix);
    const Owner self = thisProcess();
    std::string pattern =
        (parent / (prefix + std::to_string(self.pid) + "-" + std::string(kRandomLength, 'X')))
            .string();
    if (!::mkdtemp(pattern.data())) {
        throw ToolError(parent.string() +
                        ": cannot make a temporary directory there: " + SystemErrorText(errno));
    }
    path_ = pattern;
    descriptor_ = FileDescriptor(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Whether the system names open descriptors (Linux's /proc), looked at once per process.
    static const bool namesDescriptors = [] {
        std::error_code ec;
        return fs::is_directory("/proc/self/fd", ec);
    }();
    reference_ = descriptor_.get() >= 0 && namesDescriptors
                     ? fs::path("/proc/self/fd/" + std::to_string(descriptor_.get()))
                     : path_;
    // Written under another name and renamed into place, so that a run looking for leftovers
    // reads the whole mark or none.
    const fs::path partial = path_ / (std::string(kOwnerMarkerName) + ".new");
    std::ofstream marker(partial, std::ios::binary);
    marker << ownerText(self);
    marker.close();
    std::error_code renamed;
    if (marker) fs::rename(partial, path_ / kOwnerMarkerName, renamed);
    if (!marker || renamed) {
        const int error = errno;
        removeTree(path_);
        throw ToolError(parent.string() + ": cannot write in a temporary directory there: " +
                        (error ? SystemErrorText(error) : "the write failed"));
    }
}

TempDirectory::TempDirectory(const std::string& prefix)
    : TempDirectory(SystemTempDirectory(), prefix) {}

TempDirectory::~TempDirectory() {
    removeOpenTree(descriptor_.get(), reference_, path_);
}
