// Every transfer found under a command's inputs, as batch and mosaic find them: module files,
// directories searched recursively and archives (also those met in the directories, each
// unpacked once), each transfer once, in the order of the inputs and, within one, sorted by
// directory and prefix.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/input/ArchiveInput.h"
#include "tools/input/InputFiles.h"
#include "tools/input/ShortPaths.h"

struct FoundTransfer {
    std::string name;                       // the transfer as the user knows it
    std::string directory;                  // its directory as the user knows it
    std::filesystem::path moduleFile;       // empty for an input refused before any import
    const ArchiveInput* archive = nullptr;  // the archive it came from, if any
    std::string error;   // why an input was refused (an archive that cannot be read or holds
                         // no transfer); "" for a transfer
    std::string detail;  // what the layers reported, for --verbose
};

// Owns the unpacked archives, and the short names of module files whose paths are too long
// for the reader (ShortPath), for as long as it lives.
struct TransferSearch {
    std::vector<std::unique_ptr<ArchiveInput>> archives;
    std::vector<std::unique_ptr<ShortPath>> shortPaths;
    std::vector<FoundTransfer> found;
    InputFiles inputs;  // every file read, refused as an output
};

// Finds the transfers and unpacks the archives. Throws ToolError when an input does not
// exist or nothing at all is found ("no SDTS transfer found under INPUT..."; an archive
// refused counts as found), Interrupted on a signal.
TransferSearch SearchTransfers(const std::vector<std::string>& inputs);

// text with an archive's temporary directory replaced by the archive's name (archive null:
// text as it is), and the short names of transfers' directories by the directories.
std::string DescribeInArchive(const ArchiveInput* archive, const std::string& text);
