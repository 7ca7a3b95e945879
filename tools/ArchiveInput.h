// A transfer delivered as a tar archive (.tar.gz, .tgz or .tar), as the USGS distributed its
// DEMs: unpacked into a private temporary directory that is removed with the object.
#pragma once

#include <filesystem>
#include <string>

#include "tools/TempDirectory.h"

// True for the archive names taken as input: ending in .tar.gz, .tgz or .tar, in any case.
bool IsArchiveName(const std::filesystem::path& path);

// True when an entry of this name lands inside the extraction directory: not empty, not
// absolute, and without a ".." component ("./", the directory itself, is inside).
bool IsSafeEntryName(const std::string& name);

// True when a symbolic link entry named entryName pointing at target resolves inside the
// extraction directory: a relative target that never climbs above the directory's root.
bool IsSafeLinkTarget(const std::string& entryName, const std::string& target);

class ArchiveInput {
public:
    // Unpacks archive. Regular files, directories and links that stay inside are written;
    // other special files are skipped. Throws ToolError when the archive cannot be read, and
    // refuses it whole when an entry is absolute, climbs out with "..", or is a link leading
    // outside (nothing is then written outside the temporary directory, and that directory
    // is removed). Throws Interrupted when the user interrupts the unpacking.
    //
    // Not safe to run while other threads work with relative paths: the entries are written
    // relative to the temporary directory, made the current directory meanwhile, so that
    // libarchive's own guard against absolute names applies too.
    explicit ArchiveInput(const std::filesystem::path& archive);

    const std::filesystem::path& archive() const { return archive_; }
    const std::filesystem::path& directory() const { return directory_.path(); }

    // text with every mention of the temporary directory replaced by the archive's name, so
    // that messages name files as "archive.tar.gz:8821/8821XREF.DDF".
    std::string describe(const std::string& text) const;

private:
    std::filesystem::path archive_;
    TempDirectory directory_;
};
