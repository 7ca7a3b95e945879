// Finding SDTS transfers on disk: the module files of one prefix in one directory make one
// transfer ("8821CEL0.DDF", "8821LDEF.DDF", ... make transfer 8821).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct Transfer {
    std::filesystem::path directory;
    std::string prefix;
    std::vector<std::string> modules;  // file names, sorted

    // The module file handed to the import: the cell module (CEL0, in any case) when there is
    // one, else the first module file.
    std::filesystem::path moduleFile() const;
    // True when the four-letter module (e.g. "XREF", in any case) is among the files.
    bool hasModule(const std::string& module) const;
};

// The transfer that the module file belongs to: the files of its prefix in its directory.
// Its module list is empty when the directory cannot be read.
Transfer TransferOfModule(const std::filesystem::path& moduleFile);

struct Discovery {
    std::vector<Transfer> transfers;              // sorted by directory, then prefix
    std::vector<std::filesystem::path> archives;  // archive files met on the way, sorted
};

// Searches root: a directory recursively (symbolic links to directories followed when
// followLinks, each real directory once, so that a link in a loop ends the walk there;
// unreadable directories are passed over; FIFOs, devices and sockets too), a module file for
// its transfer, an archive name for itself. Throws ToolError when root does not exist or is
// neither a regular file nor a directory (RefuseSpecialFile, SpecialFiles.h), Interrupted on a
// signal. An archive's unpacked tree is searched without following links: its modules are
// checked where they stand, and what they stand in is made by the unpacking.
Discovery FindTransfers(const std::filesystem::path& root, bool followLinks = true);
