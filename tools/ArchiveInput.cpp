/*
 * Unpacks a tar archive into a temporary directory, checking each entry by name, link target and
 * type before it is written. The constructor drives the work: the temporary directory exists
 * first, then libarchive reads headers from one handle and writes entries through another while
 * that directory is the current one. Name checks work on text alone, by splitting paths into
 * components. Failures and interrupts leave as exceptions, and the handles, the previous current
 * directory and the temporary directory are released by destructors on the way out.
 */
#include "tools/ArchiveInput.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/Interrupt.h"
#include "tools/TextFormat.h"
#include "tools/ToolError.h"

namespace fs = std::filesystem;

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
    // The length test comes first, as the subtraction would wrap round for a text shorter than its
    // tail.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The '/'-separated components of a name, empty ones and "." dropped.
std::vector<std::string> components(const std::string& name) {
    // "./8821//XREF.DDF" gives "8821" and "XREF.DDF". A ".." is kept, for the callers to judge.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

struct ReadArchiveDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteArchiveDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
using ReadArchive = std::unique_ptr<archive, ReadArchiveDeleter>;
using WriteArchive = std::unique_ptr<archive, WriteArchiveDeleter>;

// Makes directory the current one until destroyed, then goes back to the previous one.
class CurrentDirectoryGuard {
public:
    // The previous directory is held as a descriptor, not as a path. It must be opened before
    // chdir, after which "." means the new directory.
    explicit CurrentDirectoryGuard(const fs::path& directory)
        : previous_(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {
        if (previous_ < 0 || ::chdir(directory.c_str()) != 0) {
            // Saved before close, which may change errno. The descriptor is closed by hand because
            // a constructor that throws gets no destructor call.
            const int error = errno;
            if (previous_ >= 0) ::close(previous_);
            throw ToolError(directory.string() +
                            ": cannot enter the temporary directory: " + std::strerror(error));
        }
    }
    ~CurrentDirectoryGuard() {
        // Going back cannot fail for a descriptor held open; nothing could be done if it did.
        (void)::fchdir(previous_);
        ::close(previous_);
    }
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

private:
    int previous_;
};

std::string errorText(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

// Moves the data of the current entry block by block until the reader reports its end.
// libarchive's failure codes lie below ARCHIVE_WARN, so mere warnings let the copy go on. Each
// block is written at its own offset, which keeps the gaps of a sparse file in place.
void copyData(archive* in, archive* out, const std::string& archiveName, const std::string& entry) {
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(in, &block, &size, &offset);
        if (r == ARCHIVE_EOF) return;
        if (r < ARCHIVE_WARN) {
            throw ToolError(archiveName + ": cannot read the entry " + entry + ": " +
                            errorText(in));
        }
        if (archive_write_data_block(out, block, size, offset) < ARCHIVE_WARN) {
            throw ToolError(archiveName + ": cannot unpack the entry " + entry + ": " +
                            errorText(out));
        }
        // Checked after each block, so that a large entry can be interrupted midway.
        ThrowIfInterrupted();
    }
}

void unpack(const fs::path& archivePath, const fs::path& directory) {
    const std::string name = archivePath.string();
    ReadArchive in(archive_read_new());
    WriteArchive out(archive_write_disk_new());
    if (!in || !out) throw ToolError(name + ": out of memory opening the archive");
    // Any compression libarchive knows is accepted, but only tar inside it; the content decides,
    // not the file's extension.
    archive_read_support_filter_all(in.get());
    archive_read_support_format_tar(in.get());
    // Opened before the current directory changes, so a relative archive name still works.
    if (archive_read_open_filename(in.get(), name.c_str(), 64 * 1024) != ARCHIVE_OK) {
        throw ToolError(name + ": cannot read the archive: " + errorText(in.get()));
    }
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                  ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                  ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);

    // Declared after the two handles, so on leaving, the previous directory is restored before
    // they are freed.
    CurrentDirectoryGuard inside(directory);
    for (;;) {
        ThrowIfInterrupted();
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) {
            throw ToolError(name + ": cannot read the archive: " + errorText(in.get()));
        }
        const char* rawName = archive_entry_pathname(entry);
        const std::string entryName = rawName ? rawName : "";
        // Checked before anything of this entry is written. Earlier entries may already be on
        // disk; they go with the temporary directory when the exception leaves the constructor.
        if (!IsSafeEntryName(entryName)) {
            throw ToolError(name + ": refused: the entry \"" + entryName +
                            "\" would be written outside the directory it is unpacked into");
        }
        if (const char* target = archive_entry_hardlink(entry)) {
            // A hard link names its target from the archive's root, so the test for entry names
            // fits. A symbolic link is relative to its own directory and needs the walk further
            // down.
            if (!IsSafeEntryName(target)) {
                throw ToolError(name + ": refused: the entry \"" + entryName +
                                "\" is a hard link to \"" + target + "\", outside the archive");
            }
        }
        const mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (!target || !IsSafeLinkTarget(entryName, target)) {
                throw ToolError(name + ": refused: the entry \"" + entryName +
                                "\" is a symbolic link to \"" + (target ? target : "") +
                                "\", outside the archive");
            }
        } else if (type == AE_IFDIR) {
            // The user's own rights, whatever the archive says, so that the directory can
            // always be read and removed again.
            archive_entry_set_perm(entry, 0700);
        } else if (type == AE_IFREG) {
            // Read and write for the user only; execute bits and rights for others in the archive
            // are dropped.
            archive_entry_set_perm(entry, 0600);
        } else if (!archive_entry_hardlink(entry)) {
            continue;  // devices, FIFOs, sockets: nothing a transfer holds
        }
        if (archive_write_header(out.get(), entry) < ARCHIVE_WARN) {
            throw ToolError(name + ": refused: cannot unpack the entry \"" + entryName +
                            "\": " + errorText(out.get()));
        }
        if (archive_entry_size(entry) > 0) copyData(in.get(), out.get(), name, entryName);
        if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN) {
            throw ToolError(name + ": cannot unpack the entry \"" + entryName +
                            "\": " + errorText(out.get()));
        }
    }
    // Closed explicitly, while the temporary directory is still current and an error can still be
    // reported; the deleter ignores the result of its free.
    if (archive_write_close(out.get()) < ARCHIVE_WARN) {
        throw ToolError(name + ": cannot finish unpacking: " + errorText(out.get()));
    }
}

}  // namespace

bool IsArchiveName(const fs::path& path) {
    const std::string name = lowerCase(path.filename().string());
    return endsWith(name, ".tar.gz") || endsWith(name, ".tgz") || endsWith(name, ".tar");
}

// Whole components are compared, so "a..b" passes while "a/../b" is refused, even though it would
// end up inside.
bool IsSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    const std::vector<std::string> parts = components(name);
    return std::none_of(parts.begin(), parts.end(), [](const std::string& p) { return p == ".."; });
}

bool IsSafeLinkTarget(const std::string& entryName, const std::string& target) {
    if (target.empty() || target.front() == '/') return false;
    // Depth below the root of the directory holding the link, then walk the target.
    long depth = static_cast<long>(components(entryName).size()) - 1;
    for (const std::string& part : components(target)) {
        depth += part == ".." ? -1 : 1;
        // Tested at every step and not just at the end: from a link in the root, "../x/y" would
        // finish at depth 1 after having left the directory.
        if (depth < 0) return false;
    }
    return true;
}

ArchiveInput::ArchiveInput(const fs::path& archive)
    : archive_(archive), directory_("sdts-import-") {
    // Runs in the body, when directory_ is already constructed, so an exception from here still
    // destroys that member and with it the unpacked files.
    unpack(archive_, directory_.path());
}

std::string ArchiveInput::describe(const std::string& text) const {
    // The slash is part of the text searched for, so the archive's name and colon lead straight
    // into the entry's path. A mention of the directory without a slash after it stays as it is.
    return ReplaceAll(text, directory_.path().string() + "/", archive_.string() + ":");
}
