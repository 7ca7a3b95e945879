#include "tools/input/ArchiveInput.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "base/ConfinedDirectory.h"
#include "base/FileSystem.h"
#include "tools/base/FileDescriptor.h"
#include "tools/base/Interrupt.h"
#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"
#include "tools/input/InputFiles.h"
#include "tools/input/SpecialFiles.h"
#include "tools/input/TransferDiscovery.h"
#include "tools/input/TransferNames.h"

namespace fs = std::filesystem;

namespace {

// The '/'-separated components of a name, empty ones and "." dropped.
std::vector<std::string> components(const std::string& name) {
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

std::string joined(const std::vector<std::string>& parts, size_t count) {
    std::string text;
    for (size_t i = 0; i < count && i < parts.size(); ++i)
        text += (i ? "/" : "") + parts[i];
    return text;
}

// The text of a symbolic link at `to` that leads where `text` leads from the link at `from`
// (both the '/'-separated components of names below the root, the link's own name last); ""
// when text leads above the root. A safe target's ".." components all come first
// (IsSafeLinkTarget), and the directories they climb were made by the unpacking, never
// through a link: resolved by their names, they lead where the system would resolve them.
std::string relinked(const std::vector<std::string>& from, const std::string& text,
                     const std::vector<std::string>& to) {
    std::vector<std::string> place(from.begin(), from.end() - 1);
    bool named = false;
    for (const std::string& part : components(text)) {
        if (part == "..") {
            if (named || place.empty()) return "";
            place.pop_back();
        } else {
            place.push_back(part);
            named = true;
        }
    }
    const std::vector<std::string> at(to.begin(), to.end() - 1);
    size_t common = 0;
    while (common < at.size() && common < place.size() && at[common] == place[common])
        ++common;
    std::string out;
    for (size_t i = common; i < at.size(); ++i)
        out += "../";
    for (size_t i = common; i < place.size(); ++i)
        out += place[i] + (i + 1 < place.size() ? "/" : "");
    if (out.empty()) return ".";
    if (out.back() == '/') out.pop_back();
    return out;
}

// A zip archive ends with its end-of-central-directory record ("PK\5\6", 22 bytes and a
// comment of the length it states); a zip cut short has lost it. Looked for in the last 64 KiB
// and 22 bytes of the file open at fd, of size bytes.
bool zipEndPresent(int fd, uint64_t size) {
    constexpr uint64_t kRecord = 22;
    constexpr uint64_t kMaxComment = 0xFFFF;
    if (size < kRecord) return false;
    const uint64_t span = std::min<uint64_t>(size, kRecord + kMaxComment);
    std::vector<unsigned char> tail(static_cast<size_t>(span));
    const long long got =
        base::FileSystem::current().readAt(fd, tail.data(), tail.size(), size - span);
    if (got != static_cast<long long>(span)) return false;
    for (size_t at = tail.size() - kRecord + 1; at-- > 0;) {
        if (tail[at] != 'P' || tail[at + 1] != 'K' || tail[at + 2] != 5 || tail[at + 3] != 6) {
            continue;
        }
        const uint64_t comment = tail[at + 20] | (uint64_t(tail[at + 21]) << 8);
        if (at + kRecord + comment <= tail.size()) return true;
    }
    return false;
}

// A module file the import reads: its four-letter module name is one of ReadModules().
bool isReadModule(const std::string& fileName) {
    std::string prefix;
    std::string module;
    if (!SplitModuleName(fileName, prefix, module)) return false;
    const std::vector<std::string>& read = ReadModules();
    return std::find(read.begin(), read.end(), UpperCase(module)) != read.end();
}

bool isModuleName(const std::string& fileName) {
    std::string prefix;
    std::string module;
    return SplitModuleName(fileName, prefix, module);
}

struct ReadArchiveDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ReadArchive = std::unique_ptr<archive, ReadArchiveDeleter>;

// An entry's name as a message quotes it: a name of thousands of bytes is cut in its middle.
std::string quotedEntry(const std::string& name) {
    constexpr size_t kHead = 120;
    constexpr size_t kTail = 60;
    const std::string shown =
        name.size() <= kHead + kTail + 3
            ? name
            : name.substr(0, kHead) + "..." + name.substr(name.size() - kTail);
    return "\"" + shown + "\"";
}

constexpr uint64_t kTarBlock = 512;

std::string errorText(archive* a) {
    const char* text = archive_error_string(a);
    const int error = archive_errno(a);
    // libarchive's texts for a failed system call carry the call, not always the reason; its
    // own codes for a malformed archive (EILSEQ, EINVAL, -1) are no system reason.
    const bool systemError = error > 0 && error != EILSEQ && error != EINVAL;
    const std::string reason = SystemErrorText(error);
    if (systemError && (!text || LowerCase(text).find(LowerCase(reason)) == std::string::npos)) {
        return reason + (text ? std::string(" (") + text + ")" : "");
    }
    return text ? text : "unknown error";
}

// Writes the entries of one archive below a directory, every file made relative to a
// descriptor of that directory and opened with O_NOFOLLOW, so that nothing lands outside it
// whatever links the archive holds.
class Unpacker {
public:
    Unpacker(const fs::path& archivePath, const fs::path& root, const UnpackLimits& limits)
        : name_(archivePath.string()),
          limits_(limits),
          rootBytes_(root.string().size()),
          root_(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (root_.get() < 0) {
            throw ToolError(root.string() +
                            ": cannot open the temporary directory: " + SystemErrorText(errno));
        }
    }

    // Unpacks the archive open at fd (a regular file of limits.archiveBytes bytes).
    void run(int fd, std::vector<std::string>& notUnpacked) {
        ReadArchive in(archive_read_new());
        if (!in) throw ToolError(name_ + ": out of memory opening the archive");
        archive_read_support_filter_all(in.get());
        archive_read_support_format_tar(in.get());
        archive_read_support_format_zip(in.get());
        if (archive_read_open_fd(in.get(), fd, 64 * 1024) != ARCHIVE_OK) {
            throw ToolError(name_ + ": cannot read the archive: " + errorText(in.get()));
        }
        for (;;) {
            ThrowIfInterrupted();
            archive_entry* entry = nullptr;
            const int r = archive_read_next_header(in.get(), &entry);
            if (r == ARCHIVE_EOF) break;
            if (r < ARCHIVE_WARN) {
                throw ToolError(name_ + ": cannot read the archive: " + errorText(in.get()));
            }
            noteTarEntry(in.get(), entry);
            countInflated(in.get(), lastEntry_);
            unpackEntry(in.get(), entry, notUnpacked);
        }
        countInflated(in.get(), lastEntry_);
        if (tarEndMissing(in.get())) {
            throw ToolError(name_ +
                            ": cannot read the archive: it ends without its end-of-archive "
                            "blocks, after the entry " +
                            quotedEntry(lastEntry_) + ": it was cut short (truncated)");
        }
        if ((archive_format(in.get()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP &&
            !zipEndPresent(fd, limits_.archiveBytes)) {
            throw ToolError(
                name_ + ": cannot read the archive: it ends without its central directory" +
                (lastEntry_.empty() ? "" : ", after the entry " + quotedEntry(lastEntry_)) +
                ": it was cut short (truncated)");
        }
        checkUnpacked();
    }

private:
    [[noreturn]] void refuse(const std::string& entryName, const std::string& why) const {
        throw ToolError(name_ + ": refused: the entry " + quotedEntry(entryName) + " " + why);
    }

    // A tar stream ends with two blocks of zeros, which libarchive reads as its end without
    // saying whether they were there: where the stream stops right after an entry's data, it
    // was cut at a block boundary. (Sparse entries store less than their size: not judged.)
    void noteTarEntry(archive* in, archive_entry* entry) {
        lastEntry_ = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
        if ((archive_format(in) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_TAR) return;
        if (archive_entry_sparse_count(entry) > 0) sparse_ = true;
        const la_int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        const uint64_t stored = size > 0 ? static_cast<uint64_t>(size) : 0;
        tarDataEnd_ = static_cast<uint64_t>(archive_filter_bytes(in, 0)) +
                      (stored + kTarBlock - 1) / kTarBlock * kTarBlock;
        tarEntries_ = true;
    }

    bool tarEndMissing(archive* in) const {
        if (!tarEntries_ || sparse_) return false;
        if ((archive_format(in) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_TAR) return false;
        return static_cast<uint64_t>(archive_filter_bytes(in, 0)) <= tarDataEnd_;
    }

    // Every module unpacked (a file, or a link to one) must be, where it finally stands, a
    // regular file beneath the root, resolved as the reader will resolve it (beneath the root's
    // descriptor: no link, however made, leads out): a link leading out, in a loop, to a
    // directory or to an entry not unpacked is refused here, naming it.
    void checkUnpacked() const {
        for (const auto& [path, entryName] : unpacked_) {
            const FileDescriptor fd(base::FileSystem::current().openBeneath(root_.get(), path));
            struct stat st {};
            if (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0) {
                if (S_ISREG(st.st_mode)) continue;
                if (S_ISDIR(st.st_mode)) {
                    refuse(entryName, "is a link to a directory, not to a module file");
                }
                refuse(entryName, SpecialFileText(st.st_mode));
            }
            const int error = errno;
            if (error == EXDEV) {
                refuse(entryName, "is a link leading outside the directory it is unpacked into");
            }
            if (error == ELOOP) refuse(entryName, "is a symbolic link in a loop");
            if (error != ENOENT && error != ENOTDIR) {
                throw ToolError(name_ + ": cannot unpack the entry " + quotedEntry(entryName) +
                                ": " + SystemErrorText(error));
            }
            refuse(entryName,
                   "is a link to an entry the archive does not hold among the modules "
                   "it unpacks (" +
                       SystemErrorText(error) + ")");
        }
    }

    void unpackEntry(archive* in, archive_entry* entry, std::vector<std::string>& notUnpacked) {
        const char* rawName = archive_entry_pathname(entry);
        const std::string entryName = rawName ? rawName : "";
        // Every entry is checked, also those passed over: an archive that tries to write
        // outside is refused whole.
        if (!IsSafeEntryName(entryName)) {
            refuse(entryName, "would be written outside the directory it is unpacked into");
        }
        const char* hardTarget = archive_entry_hardlink(entry);
        if (hardTarget && !IsSafeEntryName(hardTarget)) {
            refuse(entryName,
                   std::string("is a hard link to \"") + hardTarget + "\", outside the archive");
        }
        const mode_t type = archive_entry_filetype(entry);
        const char* linkTarget = type == AE_IFLNK ? archive_entry_symlink(entry) : nullptr;
        if (type == AE_IFLNK && (!linkTarget || !IsSafeLinkTarget(entryName, linkTarget))) {
            refuse(entryName, std::string("is a symbolic link to \"") +
                                  (linkTarget ? linkTarget : "") + "\", outside the archive");
        }
        const std::vector<std::string> parts = components(entryName);
        if (parts.empty()) return;  // the root itself
        for (size_t depth = 1; depth < parts.size(); ++depth) {
            if (links_.count(joined(parts, depth))) {
                refuse(entryName, "would be written through the symbolic link \"" +
                                      joined(parts, depth) + "\"");
            }
        }
        const std::string path = joined(parts, parts.size());
        if (type == AE_IFLNK) links_.insert(path);

        const bool readModule = isReadModule(parts.back());
        if (readModule && !hardTarget) {
            const std::string special = SpecialFileText(type);
            if (!special.empty()) refuse(entryName, special);
        }
        const bool wanted = readModule && (type == AE_IFREG || type == AE_IFLNK || hardTarget);
        if (!wanted) {
            if (type != AE_IFDIR && isModuleName(parts.back())) notUnpacked.push_back(path);
            passOver(in, entryName);
            return;
        }
        // The path every later step opens: past the system's limit none of them could.
        if (rootBytes_ + 1 + path.size() >= PATH_MAX) {
            refuse(entryName, "would be unpacked under a path of " +
                                  std::to_string(rootBytes_ + 1 + path.size()) +
                                  " bytes, longer than the system allows (" +
                                  std::to_string(PATH_MAX - 1) + ")");
        }
        unpacked_.emplace_back(path, entryName);
        const FileDescriptor parent = openParent(entryName, parts);
        const std::string& leaf = parts.back();
        if (hardTarget) {
            makeHardLink(entryName, hardTarget, parent.get(), leaf);
        } else if (type == AE_IFLNK) {
            replaceWith(entryName, parent.get(), leaf,
                        [&] { return ::symlinkat(linkTarget, parent.get(), leaf.c_str()); });
        } else {
            writeFile(in, entry, entryName, parent.get(), leaf);
        }
    }

    // The directory holding the entry, made as needed; never entered through a link.
    FileDescriptor openParent(const std::string& entryName, const std::vector<std::string>& parts) {
        FileDescriptor dir(::dup(root_.get()));
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            const char* part = parts[i].c_str();
            int fd = ::openat(dir.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT && ::mkdirat(dir.get(), part, 0700) == 0) {
                fd = ::openat(dir.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }
            if (fd < 0) {
                if (errno == ELOOP || errno == ENOTDIR) {
                    refuse(entryName, "would be written through a symbolic link or a file");
                }
                throw ToolError(name_ + ": cannot unpack the entry " + quotedEntry(entryName) +
                                ": " + SystemErrorText(errno));
            }
            dir = FileDescriptor(fd);
        }
        return dir;
    }

    // Runs make(); an existing non-directory of that name (an entry repeated) is replaced.
    template <class Make>
    void replaceWith(const std::string& entryName, int parent, const std::string& leaf, Make make) {
        if (make() == 0) return;
        if (errno == EEXIST && ::unlinkat(parent, leaf.c_str(), 0) == 0 && make() == 0) return;
        throw ToolError(name_ + ": cannot unpack the entry " + quotedEntry(entryName) + ": " +
                        SystemErrorText(errno));
    }

    void makeHardLink(const std::string& entryName, const std::string& target, int parent,
                      const std::string& leaf) {
        const std::vector<std::string> targetParts = components(target);
        if (targetParts.empty()) refuse(entryName, "is a hard link to the archive's root");
        const FileDescriptor targetParent = openParent(entryName, targetParts);
        struct stat st {};
        if (::fstatat(targetParent.get(), targetParts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) !=
            0) {
            return;  // a link to an entry that was passed over: the import does not read it
        }
        if (S_ISLNK(st.st_mode)) {
            // A hard link to a symbolic link would carry the link's text elsewhere, where it
            // leads somewhere else: made instead as a symbolic link to where the other leads.
            std::vector<char> text(PATH_MAX + 1);
            const ssize_t n = ::readlinkat(targetParent.get(), targetParts.back().c_str(),
                                           text.data(), text.size());
            if (n <= 0 || static_cast<size_t>(n) >= text.size()) {
                refuse(entryName, "is a hard link to a symbolic link that cannot be read");
            }
            const std::string there =
                relinked(targetParts, std::string(text.data(), static_cast<size_t>(n)),
                         components(entryName));
            if (there.empty() || !IsSafeLinkTarget(entryName, there)) {
                refuse(entryName, "is a hard link to a symbolic link leading outside the archive");
            }
            links_.insert(joined(components(entryName), components(entryName).size()));
            replaceWith(entryName, parent, leaf,
                        [&] { return ::symlinkat(there.c_str(), parent, leaf.c_str()); });
            return;
        }
        replaceWith(entryName, parent, leaf, [&] {
            return ::linkat(targetParent.get(), targetParts.back().c_str(), parent, leaf.c_str(),
                            0);
        });
    }

    void countBytes(const std::string& entryName, uint64_t bytes) {
        total_ += bytes;
        const std::string problem = UnpackLimitProblem(limits_, total_);
        if (!problem.empty()) {
            throw ToolError(name_ + ": refused: unpacking " + quotedEntry(entryName) + " " +
                            problem);
        }
    }

    // Every byte decompressed counts against the ratio, the entries passed over as much as
    // those unpacked, whatever the compression or the name says: the stream the format reads
    // (libarchive's outermost filter) and the entries' data (a zip's own compression).
    void countInflated(archive* in, const std::string& entryName) {
        const la_int64_t stream = archive_filter_bytes(in, 0);
        const uint64_t inflated = std::max<uint64_t>(stream > 0 ? uint64_t(stream) : 0, data_);
        UnpackLimits ratioOnly = limits_;
        ratioOnly.freeBytes = UINT64_MAX;  // what is passed over takes no room
        const std::string problem = UnpackLimitProblem(ratioOnly, inflated);
        if (!problem.empty()) {
            throw ToolError(name_ + ": refused: decompressing " + quotedEntry(entryName) + " " +
                            problem);
        }
    }

    // Reads the data of an entry not unpacked, counting it as it is decompressed, instead of
    // letting libarchive skip it unseen (which decompresses it just the same).
    void passOver(archive* in, const std::string& entryName) {
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int r = archive_read_data_block(in, &block, &size, &offset);
            if (r == ARCHIVE_EOF) return;
            if (r < ARCHIVE_WARN) {
                throw ToolError(name_ + ": cannot read the entry " + quotedEntry(entryName) + ": " +
                                errorText(in));
            }
            data_ += size;
            countInflated(in, entryName);
            ThrowIfInterrupted();
        }
    }

    void writeFile(archive* in, archive_entry* entry, const std::string& entryName, int parent,
                   const std::string& leaf) {
        // The size the entry declares counts before anything of it is written.
        const uint64_t declared = archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0
                                      ? static_cast<uint64_t>(archive_entry_size(entry))
                                      : 0;
        countBytes(entryName, declared);
        int fd = ::openat(parent, leaf.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == ELOOP) {
            refuse(entryName, "would be written through a symbolic link");
        }
        if (fd < 0) {
            throw ToolError(name_ + ": cannot unpack the entry " + quotedEntry(entryName) + ": " +
                            SystemErrorText(errno));
        }
        const FileDescriptor file(fd);
        uint64_t end = 0;
        for (;;) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int r = archive_read_data_block(in, &block, &size, &offset);
            if (r == ARCHIVE_EOF) break;
            if (r < ARCHIVE_WARN || offset < 0) {
                throw ToolError(name_ + ": cannot read the entry " + quotedEntry(entryName) + ": " +
                                errorText(in));
            }
            data_ += size;
            countInflated(in, entryName);
            const uint64_t blockEnd = static_cast<uint64_t>(offset) + size;
            // An entry without a declared size, or longer than it declared, counts as it
            // arrives.
            if (blockEnd > std::max(end, declared)) {
                countBytes(entryName, blockEnd - std::max(end, declared));
            }
            end = std::max(end, blockEnd);
            const char* bytes = static_cast<const char*>(block);
            for (size_t done = 0; done < size;) {
                const ssize_t n = ::pwrite(file.get(), bytes + done, size - done,
                                           static_cast<off_t>(offset + done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    throw ToolError(name_ + ": cannot unpack the entry " + quotedEntry(entryName) +
                                    ": " + SystemErrorText(n < 0 ? errno : EIO));
                }
                done += static_cast<size_t>(n);
            }
            ThrowIfInterrupted();
        }
        // A sparse entry may end in a hole.
        if (declared > end && ::ftruncate(file.get(), static_cast<off_t>(declared)) != 0) {
            throw ToolError(name_ + ": cannot unpack the entry " + quotedEntry(entryName) + ": " +
                            SystemErrorText(errno));
        }
    }

    std::string name_;
    UnpackLimits limits_;
    size_t rootBytes_;
    FileDescriptor root_;
    std::set<std::string> links_;  // symbolic links met so far, by normalized name
    // The modules unpacked: normalized name, entry name.
    std::vector<std::pair<std::string, std::string>> unpacked_;
    uint64_t total_ = 0;  // bytes unpacked (written)
    uint64_t data_ = 0;   // bytes of the entries' data decompressed, written or not
    std::string lastEntry_;
    bool tarEntries_ = false;
    bool sparse_ = false;
    uint64_t tarDataEnd_ = 0;  // where the last tar entry's data ends in the unpacked stream
};

UnpackLimits limitsFor(uint64_t archiveBytes, const fs::path& directory) {
    UnpackLimits limits;
    limits.temporaryDirectory = directory.parent_path();
    limits.archiveBytes = archiveBytes;
    struct statvfs vfs {};
    if (::statvfs(directory.c_str(), &vfs) == 0) {
        limits.freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    }
    if (const char* ratio = std::getenv(kUnpackRatioVariable)) {
        char* end = nullptr;
        const double value = std::strtod(ratio, &end);
        if (end == ratio || *end != '\0' || !(value > 0) || !std::isfinite(value)) {
            throw ToolError(std::string(kUnpackRatioVariable) +
                            ": give a positive number, the most an archive may unpack as a "
                            "multiple of its own size (not \"" +
                            ratio + "\")");
        }
        limits.maxRatio = value;
    }
    return limits;
}

// The archive as the user named it, opened before libarchive reads it, so that the system's
// reason is told in its own words. The open does not wait (O_NONBLOCK), and what is not a
// regular file (a FIFO, a device, a socket: a read could wait for ever) is refused before
// anything is read; size: the file's.
FileDescriptor openArchive(const fs::path& archive, uint64_t& size) {
    FileDescriptor fd(::open(archive.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        throw ToolError(archive.string() + ": cannot read the archive: " + SystemErrorText(errno));
    }
    if (S_ISDIR(st.st_mode)) throw ToolError(archive.string() + ": is a directory, not an archive");
    if (!S_ISREG(st.st_mode)) {
        throw ToolError(archive.string() + ": " + SpecialFileText(st.st_mode) +
                        "; name an archive file");
    }
    // A regular file's reads never wait: back to blocking reads, which libarchive expects.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        throw ToolError(archive.string() + ": cannot read the archive: " + SystemErrorText(errno));
    }
    size = static_cast<uint64_t>(st.st_size);
    return fd;
}

}  // namespace

bool IsSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    const std::vector<std::string> parts = components(name);
    return std::none_of(parts.begin(), parts.end(), [](const std::string& p) { return p == ".."; });
}

bool IsSafeLinkTarget(const std::string& entryName, const std::string& target) {
    if (target.empty() || target.front() == '/') return false;
    // Depth below the root of the directory holding the link, then walk the target.
    long depth = static_cast<long>(components(entryName).size()) - 1;
    bool descended = false;
    for (const std::string& part : components(target)) {
        if (part == "..") {
            if (descended) return false;
            --depth;
        } else {
            descended = true;
            ++depth;
        }
        if (depth < 0) return false;
    }
    return true;
}

std::string UnpackLimitProblem(const UnpackLimits& limits, std::uint64_t total) {
    if (total > limits.freeBytes) {
        std::string needed;
        std::string free;
        FormatMebibytesApart(total, limits.freeBytes, needed, free);
        return "would take " + needed + ", more than the " + free +
               " free in the temporary directory " + limits.temporaryDirectory.string() +
               "; set TMPDIR to a directory with more room to unpack it there";
    }
    const double allowed = std::max(static_cast<double>(limits.archiveBytes) * limits.maxRatio,
                                    static_cast<double>(kUnpackFloorBytes));
    if (static_cast<double>(total) > allowed) {
        return "would take " + FormatMebibytes(total) + ", more than " +
               FormatNumber(limits.maxRatio) + " times the archive's size (" +
               FormatMebibytes(limits.archiveBytes) + "); set the environment variable " +
               kUnpackRatioVariable + " to a larger multiple to allow it";
    }
    return "";
}

ArchiveInput::ArchiveInput(const fs::path& archive)
    : archive_(archive), directory_("sdts-import-") {
    std::error_code ec;
    // The unpacked names are joined onto this path: without links in it, a message or a
    // look-up names exactly the files made.
    root_ = fs::canonical(directory_.path(), ec);
    if (ec) root_ = directory_.path();
    uint64_t size = 0;
    const FileDescriptor fd = openArchive(archive_, size);
    Unpacker(archive_, root_, limitsFor(size, root_)).run(fd.get(), notUnpacked_);
    // From now on the reader opens the modules beneath the tree, as they were checked.
    confined_ = std::make_unique<base::ConfinedDirectory>(root_.string(), directory_.descriptor());
}

ArchiveInput::~ArchiveInput() = default;

std::string ArchiveInput::describe(const std::string& text) const {
    std::string out = ReplaceAll(text, root_.string() + "/", archive_.string() + ":");
    return root_ == directory_.path()
               ? out
               : ReplaceAll(out, directory_.path().string() + "/", archive_.string() + ":");
}
