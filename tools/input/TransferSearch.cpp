/*
 * Turns a command's inputs into one flat list of transfers. SearchTransfers runs FindTransfers
 * over all inputs first, so an input it throws on ends the search before an archive is unpacked.
 * Loose transfers then go to addTransfers, and archives to addArchive, which unpacks one and
 * passes its contents to addTransfers too. Both append to the same TransferSearch and share one
 * Seen set, so a transfer reached twice is listed once.
 */
#include "tools/input/TransferSearch.h"

#include <set>
#include <system_error>
#include <utility>

#include "tools/base/Interrupt.h"
#include "tools/base/ToolError.h"
#include "tools/input/TransferDiscovery.h"

namespace fs = std::filesystem;

namespace {

using Seen = std::set<std::pair<fs::path, std::string>>;

void addTransfers(TransferSearch& search, Seen& seen, const std::vector<Transfer>& transfers,
                  const ArchiveInput* archive) {
    for (const Transfer& t : transfers) {
        std::error_code ec;
        // An empty directory counts as ".", so a module file given by its bare name and the same
        // one found through ./ get one key.
        fs::path dir = fs::weakly_canonical(t.directory.empty() ? fs::path(".") : t.directory, ec);
        // On failure weakly_canonical returns an empty path; kept as the key, it would make equal
        // prefixes from different directories look like duplicates.
        if (ec) dir = t.directory;
        if (!seen.insert({dir, t.prefix}).second) continue;
        FoundTransfer found;
        found.name = DescribeInArchive(archive, (t.directory / t.prefix).string());
        found.directory = DescribeInArchive(archive, t.directory.string());
        search.shortPaths.push_back(std::make_unique<ShortPath>(t.moduleFile()));
        found.moduleFile = search.shortPaths.back()->path();
        found.archive = archive;
        search.found.push_back(found);
        // For a transfer from an archive the file to protect is the archive itself, which
        // addArchive has already added.
        if (!archive) search.inputs.addTransfer(t);
    }
}

void addArchive(TransferSearch& search, Seen& seen, const fs::path& archive) {
    ThrowIfInterrupted();
    search.inputs.add(archive);
    try {
        search.archives.push_back(std::make_unique<ArchiveInput>(archive));
    } catch (const ToolError& e) {
        FoundTransfer refused;
        refused.name = archive.string();
        refused.error = e.what();
        refused.detail = e.detail();
        search.found.push_back(refused);
        return;
    }
    // Points at the object the unique_ptr owns, so it stays valid in each FoundTransfer while
    // search.archives grows.
    const ArchiveInput* unpacked = search.archives.back().get();
    const Discovery inside = FindTransfers(unpacked->directory(), false);
    if (inside.transfers.empty()) {
        FoundTransfer empty;
        empty.name = archive.string();
        empty.error = archive.string() + ": holds no SDTS transfer (no .DDF module files)";
        search.found.push_back(empty);
    }
    addTransfers(search, seen, inside.transfers, unpacked);
}

}  // namespace

std::string DescribeInArchive(const ArchiveInput* archive, const std::string& text) {
    const std::string named = DescribeShortNames(text);
    return archive ? archive->describe(named) : named;
}

TransferSearch SearchTransfers(const std::vector<std::string>& inputs) {
    TransferSearch search;
    Seen seen;
    std::set<fs::path> archivesSeen;  // an archive named twice is unpacked once
    std::vector<Discovery> found;
    for (const std::string& input : inputs)
        found.push_back(FindTransfers(input));
    for (const Discovery& d : found) {
        addTransfers(search, seen, d.transfers, nullptr);
        for (const fs::path& archive : d.archives) {
            std::error_code ec;
            const fs::path canonical = fs::weakly_canonical(archive, ec);
            if (archivesSeen.insert(ec ? archive : canonical).second) {
                addArchive(search, seen, archive);
            }
        }
    }
    ThrowIfInterrupted();
    if (search.found.empty()) {
        std::string names;
        for (const std::string& input : inputs)
            names += " " + input;
        throw ToolError("no SDTS transfer found under" + names);
    }
    return search;
}
