#include "tools/TempDirectory.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "tools/ToolError.h"

namespace fs = std::filesystem;

namespace {

fs::path systemTempDirectory() {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : dir;
}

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

}  // namespace

TempDirectory::TempDirectory(const fs::path& parent, const std::string& prefix) {
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        throw ToolError(parent.string() +
                        ": cannot make a temporary directory there: " + std::strerror(errno));
    }
    path_ = pattern;
}

TempDirectory::TempDirectory(const std::string& prefix)
    : TempDirectory(systemTempDirectory(), prefix) {}

TempDirectory::~TempDirectory() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (ec) {
        makeRemovable(path_);
        fs::remove_all(path_, ec);
    }
}
