// The FILE argument of info and import: a module file of a transfer, a directory holding one
// transfer, or an archive holding one transfer (its modules unpacked for as long as this
// object lives).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tools/input/ArchiveInput.h"
#include "tools/input/InputFiles.h"
#include "tools/input/ShortPaths.h"
#include "tools/input/TransferDiscovery.h"

class TransferInput {
public:
    // Throws ToolError when the path does not exist, or a directory or archive holds no
    // transfer or more than one; ArchiveInput's errors pass through.
    explicit TransferInput(const std::filesystem::path& userPath);

    const std::filesystem::path& userPath() const { return userPath_; }
    // The transfer; for an archive its modules list also those the archive holds but that
    // were not unpacked (the import does not read them).
    const Transfer& transfer() const { return transfer_; }
    // The module file given to the import: the user's own file when a module file was named
    // (by a short name when its path is too long for the reader: ShortPath).
    const std::filesystem::path& moduleFile() const { return shortPath_->path(); }
    // The archive, when the input was one; null otherwise.
    const ArchiveInput* archive() const { return archive_.get(); }
    // The files read: the transfer's module files, or the archive.
    const InputFiles& inputs() const { return inputs_; }

    // text with the temporary directory of an archive replaced by the archive's name, and a
    // short name of the transfer's directory by the directory.
    std::string describe(const std::string& text) const;
    // The module file as the user knows it: inside an archive "a.tgz:8821/8821CEL0.DDF".
    std::string moduleDisplayName() const;

private:
    std::filesystem::path userPath_;
    std::unique_ptr<ArchiveInput> archive_;
    Transfer transfer_;
    std::filesystem::path moduleFile_;
    std::unique_ptr<ShortPath> shortPath_;
    InputFiles inputs_;
};

// The single transfer that discovery found under root, a directory (or an archive's unpacked
// directory) named what, or a ToolError naming what it found instead: of several transfers
// the first few, each by its place under root, and how many more.
Transfer SingleTransfer(const Discovery& found, const std::string& what,
                        const std::filesystem::path& root);

// Adds to transfer (found in archive's unpacked tree) the module files of its directory and
// prefix that the archive holds but did not unpack, keeping the list sorted.
void AddModulesNotUnpacked(const ArchiveInput& archive, Transfer& transfer);
