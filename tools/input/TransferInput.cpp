/*
 * Resolves the user's path to one transfer and the module file to import. The constructor takes
 * one of three ways: an archive is unpacked and searched, a directory is searched, and another
 * file is used as named; SingleTransfer turns none or several finds into an error. Each way must
 * set moduleFile_, since the ShortPath that moduleFile() reads from is built from it last.
 */
#include "tools/input/TransferInput.h"

#include <algorithm>
#include <system_error>

#include "tools/base/ToolError.h"
#include "tools/input/SpecialFiles.h"
#include "tools/input/TransferNames.h"

namespace fs = std::filesystem;

namespace {

// How many of the transfers found a refusal names; the rest are counted.
constexpr size_t kTransfersNamed = 4;

// A transfer by its prefix, under the directory it lies in below root.
std::string placeOf(const Transfer& t, const fs::path& root) {
    const std::string prefix = t.prefix.empty() ? "\"\"" : t.prefix;
    std::error_code ec;
    // With root /data, prefix 8821 in /data/a/b gives "a/b/8821"; in /data itself the relative
    // path is "." and the prefix stands alone.
    const fs::path below = fs::relative(t.directory, root, ec);
    if (ec || below.empty() || below == ".") return prefix;
    return (below / prefix).string();
}

}  // namespace

Transfer SingleTransfer(const Discovery& found, const std::string& what, const fs::path& root) {
    if (found.transfers.empty()) {
        if (!found.archives.empty()) {
            throw ToolError(what +
                            ": holds archives but no unpacked transfer; name one archive, "
                            "or use the batch command");
        }
        throw ToolError(what + ": holds no SDTS transfer (no .DDF module files)");
    }
    if (found.transfers.size() > 1) {
        const size_t count = found.transfers.size();
        std::string names;
        for (size_t i = 0; i < count && i < kTransfersNamed; ++i)
            names += (i == 0 ? "" : ", ") + placeOf(found.transfers[i], root);
        // Six transfers give four places and then " and 2 more"; exactly four give no such tail.
        if (count > kTransfersNamed) {
            names += " and " + std::to_string(count - kTransfersNamed) + " more";
        }
        throw ToolError(what + ": holds " + std::to_string(found.transfers.size()) +
                        " transfers (" + names +
                        "); name a module file of one, or use the batch command");
    }
    return found.transfers.front();
}

void AddModulesNotUnpacked(const ArchiveInput& archive, Transfer& transfer) {
    std::error_code ec;
    const fs::path inside = fs::relative(transfer.directory, archive.directory(), ec);
    if (ec) return;
    for (const std::string& name : archive.modulesNotUnpacked()) {
        const fs::path entry(name);
        std::string prefix;
        std::string module;
        // A transfer at the top of the archive has "." as its inside, while an entry named without
        // a directory has an empty parent. Normalizing does not make these equal, hence the second
        // test.
        if (entry.parent_path().lexically_normal() != inside.lexically_normal() &&
            !(entry.parent_path().empty() && inside == ".")) {
            continue;
        }
        if (!SplitModuleName(entry.filename().string(), prefix, module) ||
            prefix != transfer.prefix) {
            continue;
        }
        transfer.modules.push_back(entry.filename().string());
    }
    // Sorting brings equal names together, as std::unique needs, so a name both unpacked and added
    // here stays once.
    std::sort(transfer.modules.begin(), transfer.modules.end());
    transfer.modules.erase(std::unique(transfer.modules.begin(), transfer.modules.end()),
                           transfer.modules.end());
}

TransferInput::TransferInput(const fs::path& userPath) : userPath_(userPath) {
    std::error_code ec;
    const fs::file_status status = fs::status(userPath, ec);
    if (!fs::exists(status)) throw ToolError(userPath.string() + ": no such file or directory");
    RefuseSpecialFile(userPath);
    // The directory test matters: a directory named like an archive, such as x.tar.gz, is
    // searched, not unpacked.
    if (!fs::is_directory(status) && IsArchiveName(userPath)) {
        archive_ = std::make_unique<ArchiveInput>(userPath);
        transfer_ = SingleTransfer(FindTransfers(archive_->directory(), false), userPath.string(),
                                   archive_->directory());
        // Chosen before the modules that were not unpacked join the list; afterwards moduleFile()
        // could pick a cell module that is not on disk.
        moduleFile_ = transfer_.moduleFile();
        AddModulesNotUnpacked(*archive_, transfer_);
        inputs_.add(userPath);
    } else if (fs::is_directory(status)) {
        transfer_ = SingleTransfer(FindTransfers(userPath), userPath.string(), userPath);
        moduleFile_ = transfer_.moduleFile();
        inputs_.addTransfer(transfer_);
    } else {
        // A file named by the user goes to the import as it is: the import object decides
        // whether it is acceptable, and the program's checks say why not.
        moduleFile_ = userPath;
        transfer_ = TransferOfModule(userPath);
        inputs_.addTransfer(transfer_);
        // Added by itself too, because the transfer's list is empty when the directory cannot be
        // read.
        inputs_.add(userPath);
    }
    shortPath_ = std::make_unique<ShortPath>(moduleFile_);
}

std::string TransferInput::describe(const std::string& text) const {
    // Short names are turned back first, since one may stand for a directory inside the archive's
    // temporary directory, which the archive then replaces by its own name.
    const std::string named = DescribeShortNames(text);
    return archive_ ? archive_->describe(named) : named;
}

std::string TransferInput::moduleDisplayName() const {
    return describe(moduleFile_.string());
}
