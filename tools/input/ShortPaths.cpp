#include "tools/input/ShortPaths.h"

#include <sys/stat.h>

#include <map>
#include <mutex>

#include "base/ConfinedDirectory.h"
#include "base/PathBytes.h"

namespace fs = std::filesystem;

namespace {

// The longest path-and-base the reader takes, and what a module's path holds beyond it (its
// module name and extension, "CEL0.DDF").
constexpr size_t kLongestPathAndBase = 511;
constexpr size_t kModuleSuffix = 8;

struct Names {
    std::mutex mutex;
    std::map<std::string, std::string> directories;  // "/proc/self/fd/N/" -> "DIR/"
};

Names& names() {
    static Names instance;
    return instance;
}

}  // namespace

ShortPath::ShortPath(const fs::path& moduleFile) : path_(moduleFile) {
    if (base::BytesToWide(moduleFile.string()).size() <= kLongestPathAndBase + kModuleSuffix) {
        return;
    }
    const fs::path dir = moduleFile.has_parent_path() ? moduleFile.parent_path() : fs::path(".");
    // Opened as the reader opens (beneath an archive's tree, when it lies in one).
    directory_ = FileDescriptor(base::ConfinedDirectory::openForReading(dir.string()));
    struct stat st {};
    if (directory_.get() < 0 || ::fstat(directory_.get(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        directory_ = FileDescriptor();
        return;
    }
    name_ = "/proc/self/fd/" + std::to_string(directory_.get());
    if (::stat(name_.c_str(), &st) != 0) {  // the system names no descriptors
        name_.clear();
        directory_ = FileDescriptor();
        return;
    }
    path_ = fs::path(name_) / moduleFile.filename();
    confined_ = std::make_unique<base::ConfinedDirectory>(name_, directory_.get());
    Names& n = names();
    const std::lock_guard<std::mutex> lock(n.mutex);
    n.directories[name_ + "/"] = dir.string() + "/";
}

ShortPath::~ShortPath() {
    if (name_.empty()) return;
    Names& n = names();
    const std::lock_guard<std::mutex> lock(n.mutex);
    n.directories.erase(name_ + "/");
}

std::string DescribeShortNames(const std::string& text) {
    Names& n = names();
    const std::lock_guard<std::mutex> lock(n.mutex);
    std::string out = text;
    for (const auto& [shortName, real] : n.directories) {
        for (size_t at = out.find(shortName); at != std::string::npos;
             at = out.find(shortName, at + real.size())) {
            out.replace(at, shortName.size(), real);
        }
    }
    return out;
}
