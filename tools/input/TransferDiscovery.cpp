/*
 * Groups module files into transfers, from a directory tree or from one named file. FindTransfers
 * first settles whether root exists and what it is; a directory goes to walk, which puts archives
 * in a list and modules, through addModule, in a map keyed by directory and prefix, and
 * sortedTransfers then empties that map into the result. A named module file goes to
 * TransferOfModule instead, which lists a single directory. The set of device and inode pairs is
 * shared by the whole recursion and must hold root before it starts.
 */
#include "tools/input/TransferDiscovery.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "sdts/TransferModules.h"
#include "tools/base/Interrupt.h"
#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"
#include "tools/input/SpecialFiles.h"
#include "tools/input/TransferNames.h"

namespace fs = std::filesystem;

namespace {

using TransferKey = std::pair<fs::path, std::string>;

void addModule(std::map<TransferKey, Transfer>& found, const fs::path& file) {
    std::string prefix;
    std::string module;
    if (!SplitModuleName(file.filename().string(), prefix, module)) return;
    // The first module of a directory and prefix creates the entry and later ones join it:
    // a/8821CEL0.DDF and a/8821LDEF.DDF share one, b/8821CEL0.DDF starts another.
    Transfer& t = found[{file.parent_path(), prefix}];
    t.directory = file.parent_path();
    t.prefix = prefix;
    t.modules.push_back(file.filename().string());
}

// Walks dir for module files and archives. Directories reached through symbolic links are
// walked too when followLinks, each real directory once (seen: their device and inode), so that
// a link back to a directory already walked (a loop) ends there. Unreadable directories, FIFOs,
// devices and sockets are passed over.
void walk(const fs::path& dir, bool followLinks, std::set<std::pair<dev_t, ino_t>>& seen,
          std::map<TransferKey, Transfer>& found, std::vector<fs::path>& archives) {
    std::error_code ec;
    const auto options = fs::directory_options::skip_permission_denied;
    // Subdirectories are walked after the loop, when this directory's iterator is gone, so a deep
    // tree does not keep one directory open per level. An iteration error ends this listing but
    // keeps what it already gave.
    std::vector<fs::path> below;
    for (fs::directory_iterator it(dir, options, ec), end; !ec && it != end; it.increment(ec)) {
        ThrowIfInterrupted();
        // The entry's type as the directory gives it (a link's looked up): no call a file.
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            if (!followLinks && it->is_symlink(typeError)) continue;
            struct stat st {};
            if (::stat(it->path().c_str(), &st) != 0) continue;
            // Marked when met, not when walked: of two links here to one directory, only the first
            // listed is kept.
            if (seen.insert({st.st_dev, st.st_ino}).second) below.push_back(it->path());
            continue;
        }
        if (!it->is_regular_file(typeError)) continue;
        if (IsArchiveName(it->path())) {
            archives.push_back(it->path());
        } else {
            addModule(found, it->path());
        }
    }
    std::sort(below.begin(), below.end());
    for (const fs::path& sub : below)
        walk(sub, followLinks, seen, found, archives);
}

std::vector<Transfer> sortedTransfers(std::map<TransferKey, Transfer>& found) {
    std::vector<Transfer> transfers;
    // The map's order is already directory, then prefix, so only the module names need sorting.
    // The entries are moved out, which leaves found spent.
    for (auto& entry : found) {
        std::sort(entry.second.modules.begin(), entry.second.modules.end());
        transfers.push_back(std::move(entry.second));
    }
    return transfers;
}

}  // namespace

fs::path Transfer::moduleFile() const {
    for (const std::string& m : modules) {
        std::string prefix;
        std::string module;
        if (SplitModuleName(m, prefix, module) && UpperCase(module) == sdts::kCellModule) {
            return directory / m;
        }
    }
    return modules.empty() ? fs::path() : directory / modules.front();
}

bool Transfer::hasModule(const std::string& wanted) const {
    return std::any_of(modules.begin(), modules.end(), [&](const std::string& m) {
        std::string prefix;
        std::string module;
        return SplitModuleName(m, prefix, module) && UpperCase(module) == UpperCase(wanted);
    });
}

Transfer TransferOfModule(const fs::path& moduleFile) {
    Transfer transfer;
    std::string module;
    SplitModuleName(moduleFile.filename().string(), transfer.prefix, module);
    transfer.directory = moduleFile.parent_path();
    std::error_code ec;
    // For a bare file name the parent is empty, which cannot be listed, so "." is read instead;
    // transfer.directory stays empty and paths built from it keep the user's form.
    const fs::path dir = transfer.directory.empty() ? fs::path(".") : transfer.directory;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string prefix;
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) && SplitModuleName(name, prefix, module) &&
            prefix == transfer.prefix) {
            transfer.modules.push_back(name);
        }
    }
    std::sort(transfer.modules.begin(), transfer.modules.end());
    return transfer;
}

Discovery FindTransfers(const fs::path& root, bool followLinks) {
    RefuseSpecialFile(root);
    Discovery result;
    std::error_code ec;
    const fs::file_status status = fs::status(root, ec);
    // A missing root goes on to the next check for its own wording. Other failures must stop here,
    // because exists() is false for an unknown status too and would report them as missing.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        throw ToolError(root.string() + ": " + SystemErrorText(ec.value()));
    }
    if (!fs::exists(status)) throw ToolError(root.string() + ": no such file or directory");

    if (!fs::is_directory(status)) {
        if (IsArchiveName(root)) {
            result.archives.push_back(root);
        } else {
            std::string prefix;
            std::string module;
            if (!SplitModuleName(root.filename().string(), prefix, module)) {
                throw ToolError(root.string() +
                                ": not an SDTS module file (.DDF) nor a .tar.gz, .tgz, .tar or "
                                ".zip archive");
            }
            result.transfers.push_back(TransferOfModule(root));
        }
        return result;
    }

    std::map<TransferKey, Transfer> found;
    std::set<std::pair<dev_t, ino_t>> seen;
    struct stat st {};
    // Without root in the set, a link below that leads back to it would have the whole tree walked
    // a second time and its modules listed again under the link's path.
    if (::stat(root.c_str(), &st) == 0) seen.insert({st.st_dev, st.st_ino});
    walk(root, followLinks, seen, found, result.archives);
    std::sort(result.archives.begin(), result.archives.end());
    result.transfers = sortedTransfers(found);
    return result;
}
