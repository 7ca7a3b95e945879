// A transfer delivered as an archive (.tar.gz, .tgz, .tar or .zip), as the USGS distributed
// its DEMs: the modules the import reads are unpacked into a private temporary directory that
// is removed with the object, whatever happens. Safe to run on any thread: names are joined
// onto that directory (the working directory is never changed) and every file is made
// relative to a descriptor of it, never through a symbolic link.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/input/TempDirectory.h"

namespace base {
class ConfinedDirectory;
}  // namespace base

// True when an entry of this name lands inside the extraction directory: not empty, not
// absolute, and without a ".." component ("./", the directory itself, is inside).
bool IsSafeEntryName(const std::string& name);

// True when a symbolic link entry named entryName pointing at target resolves inside the
// extraction directory: a relative target whose ".." components all come first and never
// climb above the directory's root (a ".." after a name could climb out through another
// link: "s/../x" with s -> ".").
bool IsSafeLinkTarget(const std::string& entryName, const std::string& target);

// The bounds of what one archive may unpack. What is unpacked may take no more than the free
// space of the temporary directory, nor more than maxRatio times the archive's own size (but
// always at least kUnpackFloorBytes, so that small archives of small transfers pass).
struct UnpackLimits {
    std::uint64_t archiveBytes = 0;
    double maxRatio = 100;
    std::uint64_t freeBytes = UINT64_MAX;
    std::filesystem::path temporaryDirectory;
};
constexpr std::uint64_t kUnpackFloorBytes = 16u << 20;
// The environment variable that sets UnpackLimits::maxRatio.
constexpr const char* kUnpackRatioVariable = "SDTS_IMPORT_MAX_UNPACK_RATIO";

// "" when total bytes unpacked keep within limits; otherwise which limit total exceeds and
// how to raise it.
std::string UnpackLimitProblem(const UnpackLimits& limits, std::uint64_t total);

class ArchiveInput {
public:
    // Unpacks the module files of archive that the import reads (those whose four-letter
    // module name is one of ReadModules(), in any case; regular files and links that
    // stay inside); every other entry is passed over (its data read and counted, not
    // written). Throws ToolError, after which nothing is left in the temporary directory,
    // when the archive cannot be read or was cut short, when an entry is absolute, climbs out
    // with "..", is a link leading outside (tested where each module finally stands, links
    // resolved beneath the tree; a hard link to a symbolic link is made as a symbolic link to
    // where that one leads) or would be written through a link ("refused"), and when what is
    // unpacked, or decompressed at all, would exceed the limits (UnpackLimits, the ratio from
    // kUnpackRatioVariable). Throws Interrupted when a signal arrives meanwhile. While the
    // object lives the transfer reader opens the tree's files only beneath it
    // (base::ConfinedDirectory).
    explicit ArchiveInput(const std::filesystem::path& archive);
    ~ArchiveInput();
    ArchiveInput(const ArchiveInput&) = delete;
    ArchiveInput& operator=(const ArchiveInput&) = delete;

    const std::filesystem::path& archive() const { return archive_; }
    // The unpacked tree; its path holds no symbolic link.
    const std::filesystem::path& directory() const { return root_; }
    // The names (relative to the archive's root, '/'-separated) of module files the archive
    // holds but that were not unpacked, because the import does not read them.
    const std::vector<std::string>& modulesNotUnpacked() const { return notUnpacked_; }

    // text with every mention of the temporary directory replaced by the archive's name, so
    // that messages name files as "archive.tar.gz:8821/8821XREF.DDF".
    std::string describe(const std::string& text) const;

private:
    std::filesystem::path archive_;
    TempDirectory directory_;
    std::filesystem::path root_;
    std::vector<std::string> notUnpacked_;
    std::unique_ptr<base::ConfinedDirectory> confined_;
};
