/*
 * Turns the path a user gives into one transfer and the module file to import. The constructor
 * searches a directory as it stands, unpacks an archive first and searches what came out, and
 * takes any other path as a module file. Both searches pass through SingleTransfer, which throws
 * unless exactly one transfer was found.
 */
#include "tools/TransferInput.h"

#include <system_error>

#include "tools/ToolError.h"

namespace fs = std::filesystem;

Transfer SingleTransfer(const Discovery& found, const std::string& what) {
    if (found.transfers.empty()) {
        if (!found.archives.empty()) {
            throw ToolError(what +
                            ": holds archives but no unpacked transfer; name one archive, "
                            "or use the batch command");
        }
        throw ToolError(what + ": holds no SDTS transfer (no .DDF module files)");
    }
    if (found.transfers.size() > 1) {
        std::string names;
        for (const Transfer& t : found.transfers) {
            // An empty prefix is listed as a pair of quotes, which also keeps names non-empty so
            // the next prefix still gets its comma.
            names += (names.empty() ? "" : ", ") + (t.prefix.empty() ? "\"\"" : t.prefix);
        }
        throw ToolError(what + ": holds " + std::to_string(found.transfers.size()) +
                        " transfers (" + names +
                        "); name a module file of one, or use the batch command");
    }
    return found.transfers.front();
}

TransferInput::TransferInput(const fs::path& userPath) : userPath_(userPath) {
    std::error_code ec;
    const bool isDirectory = fs::is_directory(userPath, ec);
    // The directory test comes first, so a directory whose name looks like an archive's is
    // searched, not unpacked.
    if (!isDirectory && IsArchiveName(userPath)) {
        if (!fs::exists(userPath, ec)) {
            throw ToolError(userPath.string() + ": no such file");
        }
        archive_ = std::make_unique<ArchiveInput>(userPath);
        transfer_ = SingleTransfer(FindTransfers(archive_->directory()), userPath.string());
        moduleFile_ = transfer_.moduleFile();
    } else if (isDirectory) {
        transfer_ = SingleTransfer(FindTransfers(userPath), userPath.string());
        moduleFile_ = transfer_.moduleFile();
    } else {
        // A file named by the user goes to the import as it is: the import object decides
        // whether it is acceptable and says why not.
        moduleFile_ = userPath;
        transfer_ = TransferOfModule(userPath);
    }
}

std::string TransferInput::describe(const std::string& text) const {
    // archive_ is set only when an archive was unpacked; otherwise the text already holds the
    // user's own paths.
    return archive_ ? archive_->describe(text) : text;
}

std::string TransferInput::moduleDisplayName() const {
    return describe(moduleFile_.string());
}
