/*
 * Lets an import write its output in a private directory and gives it the final name at commit. A
 * StagedOutput checks the destination, then takes a directory of its own or one shared through a
 * StagingArea; if it is destroyed uncommitted, its files are removed. The check cannot hold for
 * the whole run, so the move refuses an existing target again when overwriting was not asked for,
 * and a failed move is examined for a destination directory that vanished meanwhile.
 * OutputDirectory makes missing parents and has to outlive the staged file, because it removes
 * them again only when they are empty.
 */
#include "tools/StagedOutput.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/ZlLayer.h"
#include "host/ZlSystem.h"
#include "tools/base/FileDescriptor.h"
#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"
#include "tools/input/InputFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStagingPrefix = ".sdts-import-";

// A bare file name has an empty parent path, which stands for the current directory: "out.tif"
// gives ".", "maps/out.tif" gives "maps".
fs::path directoryOf(const fs::path& destination) {
    const fs::path parent = destination.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

// Lets the check run in the constructor's initialiser list, so a refused destination throws before
// a staging directory is made.
const fs::path& checkedDestination(const fs::path& destination, bool overwrite,
                                   const InputFiles* inputs) {
    CheckDestination(destination, overwrite, inputs);
    return destination;
}

std::string appearedText(const fs::path& to) {
    return to.string() + ": appeared while the import ran; add --overwrite to replace it";
}

// One step that refuses an existing target: renameat2's RENAME_NOREPLACE, or, where the file
// system does not offer it, link(2) (which never replaces) and the removal of the old name.
// Returns 0 or the errno of the failure.
int moveNoReplace(const fs::path& from, const fs::path& to) {
    // The test for an existing target and the move are one operation in the kernel; a separate
    // test beforehand would leave a gap in which another process could create the file.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    const int error = errno;
    // These errors can mean that the flag is not supported here. Others, EEXIST among them, are
    // the real outcome and go back to the caller.
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

std::string ExistsAlreadyText(const fs::path& destination, const std::string& orElse) {
    return destination.string() + ": exists already; add --overwrite to replace it" + orElse;
}

// The order of the tests decides which message the user gets. overwrite lifts just the refusal of
// an existing regular file; an input file, a directory or a device is refused even with it.
void CheckDestination(const fs::path& destination, bool overwrite, const InputFiles* inputs) {
    if (inputs) {
        if (const fs::path* input = inputs->find(destination)) {
            throw ToolError(destination.string() + ": is the input file " + input->string() +
                            "; name another output");
        }
    }
    std::error_code ec;
    const fs::file_status status = fs::status(destination, ec);
    if (fs::is_directory(status)) {
        throw ToolError(destination.string() + ": is a directory; name the GeoTIFF file to write");
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        throw ToolError(destination.string() +
                        ": is not a regular file (a device, pipe or socket); name the GeoTIFF "
                        "file to write");
    }
    if (fs::exists(status) && !overwrite) {
        throw OutputExists(ExistsAlreadyText(destination));
    }
    const fs::path dir = directoryOf(destination);
    // A directory that does not exist yet passes, since an OutputDirectory can make it later.
    // Creating a file needs both write and search permission.
    if (fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK | X_OK) != 0) {
        throw DestinationError(dir.string() +
                               ": cannot write in this directory: " + SystemErrorText(errno));
    }
}

void MoveNoReplace(const fs::path& from, const fs::path& to) {
    const int error = moveNoReplace(from, to);
    // A taken name gets its own exception type, so that callers can tell it from a move that
    // failed.
    if (error == EEXIST) throw OutputExists(appearedText(to));
    if (error != 0) {
        throw ToolError(to.string() +
                        ": cannot move the finished GeoTIFF there: " + SystemErrorText(error));
    }
}

// Makes the directory on first use, under the lock, so that threads asking at once share one and
// an unused area leaves nothing on disk. If making it throws, directory_ stays null and the next
// call tries again.
TempDirectory& StagingArea::directory() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!directory_) {
        try {
            directory_ = std::make_unique<TempDirectory>(parent_, kStagingPrefix);
        } catch (const ToolError& e) {
            throw DestinationError(e.what(), e.detail());
        }
    }
    return *directory_;
}

StagedOutput::StagedOutput(const fs::path& destination, bool overwrite, const InputFiles* inputs,
                           StagingArea* area)
    : destination_(checkedDestination(destination, overwrite, inputs)), overwrite_(overwrite) {
    // The area has to outlive this object, which keeps a plain pointer to its directory. Outputs
    // sharing it may have equal file names, so the serial goes in front: serial 3 and a.tif give
    // 3-a.tif.
    if (area) {
        directory_ = &area->directory();
        staged_ = directory_->reference() /
                  (std::to_string(area->nextSerial()) + "-" + destination.filename().string());
        return;
    }
    try {
        own_ = std::make_unique<TempDirectory>(directoryOf(destination), kStagingPrefix);
    } catch (const ToolError& e) {
        throw DestinationError(e.what(), e.detail());
    }
    directory_ = own_.get();
    staged_ = directory_->reference() / destination.filename();
}

StagedOutput::~StagedOutput() {
    // A directory of its own takes its files along when own_ is destroyed. A shared one may hold
    // other outputs, so here the files of this output are picked out.
    if (!own_ && !committed_) removeStaged();
}

void StagedOutput::removeStaged() noexcept {
    const std::string stagedName = staged_.filename().string();
    std::error_code ec;
    fs::remove(staged_, ec);
    for (fs::directory_iterator it(directory_->reference(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The dot must follow directly: for 3-a.tif this removes 3-a.tif.aux.xml but not 3-a.tiff.
        if (name.size() > stagedName.size() &&
            name.compare(0, stagedName.size(), stagedName) == 0 && name[stagedName.size()] == '.') {
            // A separate error code, because the loop ends as soon as ec is set, and one file that
            // cannot be removed should not keep the rest.
            std::error_code removeError;
            fs::remove(it->path(), removeError);
        }
    }
}

void StagedOutput::commit() {
    if (overwrite_) {
        // Replacing is asked for: the host's move, which also replaces or removes the side
        // files of the old file.
        if (!ZlLayer::RenameLayerFiles(ZlSystem::Utf8ToWide(staged_.string()),
                                       ZlSystem::Utf8ToWide(destination_.string()), nullptr,
                                       nullptr, nullptr)) {
            // Saved at once, since destinationGone makes system calls that can change errno.
            const int error = errno;
            const std::string gone = destinationGone();
            if (!gone.empty()) throw DestinationError(gone);
            throw ToolError(destination_.string() + ": cannot move the finished GeoTIFF there" +
                            (error ? ": " + SystemErrorText(error) : ""));
        }
        committed_ = true;
        return;
    }
    try {
        MoveNoReplace(staged_, destination_);
    } catch (const OutputExists&) {
        throw;
    } catch (const ToolError&) {
        // A vanished directory explains the failure better than the error of the move, so it is
        // looked for first; otherwise the original exception goes on.
        const std::string gone = destinationGone();
        if (!gone.empty()) throw DestinationError(gone);
        throw;
    }
    // Set before the side files are moved: the output is in place by now, and a side file that
    // cannot follow does not undo that.
    committed_ = true;
    // Side files GDAL may have kept beside the staged file (staged + ".aux.xml", ...) follow
    // it under the same suffix; the destination was free, so what they replace can only
    // have described another file.
    const std::string stagedName = staged_.filename().string() + ".";
    std::error_code ec;
    for (fs::directory_iterator it(directory_->reference(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, stagedName.size(), stagedName) != 0) continue;
        std::error_code moveError;
        // stagedName ends in the dot, and size() - 1 keeps it: with "a.tif." (6 characters),
        // "a.tif.aux.xml" yields ".aux.xml".
        fs::rename(it->path(), destination_.string() + name.substr(stagedName.size() - 1),
                   moveError);
    }
}

std::string StagedOutput::describe(const std::string& text) const {
    // The private directory (by its descriptor's name or as made) and the files in it: the
    // staged file, and the others of the program's own making (zlr..., zlg..., glt...), each
    // of them the output in the making, become the destination; the directory alone, the
    // destination's directory. A name counts only where it ends: "/proc/self/fd/7" is not
    // the start of "/proc/self/fd/71".
    const auto nameChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    };
    const std::string dir = directoryOf(destination_).string();
    std::string out = text;
    for (const fs::path& names : {directory_->reference(), directory_->path()}) {
        const std::string name = names.string();
        for (size_t at = out.find(name); at != std::string::npos; at = out.find(name, at)) {
            size_t end = at + name.size();
            if (end < out.size() && nameChar(out[end])) {
                at = end;
                continue;
            }
            std::string to = dir;
            if (end < out.size() && out[end] == '/') {
                const size_t file = ++end;
                const std::string staged = staged_.filename().string();
                // The staged name is compared whole because it may contain characters, such as a
                // space, at which the scan below would stop. A suffix after it survives: the
                // staged a.tif.aux.xml becomes the destination followed by .aux.xml.
                if (out.compare(file, staged.size(), staged) == 0) {
                    end += staged.size();
                } else {
                    while (end < out.size() && nameChar(out[end]))
                        ++end;
                }
                to = end > file ? destination_.string() : dir + "/";
            }
            out.replace(at, end - at, to);
            // Continues behind the inserted text, so a destination that itself contained the name
            // could not be replaced over and over.
            at += to.size();
        }
    }
    return out;
}

std::string StagedOutput::destinationGone() const {
    // The private directory's parent, as it is now, against what the destination's directory
    // names now.
    struct stat parent {};
    struct stat named {};
    // Opened through the held descriptor, ".." leads to the real parent even after a rename,
    // whereas dir below is looked up by name.
    const FileDescriptor up(
        ::openat(directory_->descriptor(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const fs::path dir = directoryOf(destination_);
    struct stat self {};
    // A link count of zero means that the private directory itself was deleted while its
    // descriptor is still open.
    const bool removed = ::fstat(directory_->descriptor(), &self) == 0 && self.st_nlink == 0;
    // Device and inode together identify a directory, so a different one put under the old name is
    // noticed too.
    const bool moved = up.get() >= 0 && ::fstat(up.get(), &parent) == 0 &&
                       (::stat(dir.c_str(), &named) != 0 || named.st_dev != parent.st_dev ||
                        named.st_ino != parent.st_ino);
    if (!removed && !moved && ::stat(dir.c_str(), &named) == 0) return "";
    return dir.string() + ": was removed or renamed while the run went on";
}

OutputDirectory::OutputDirectory(const fs::path& directory) {
    if (directory.empty()) return;
    std::error_code ec;
    const fs::file_status status = fs::status(directory, ec);
    if (fs::is_directory(status)) return;
    if (fs::exists(status)) {
        throw ToolError(directory.string() + ": exists and is not a directory");
    }
    // The missing ancestors, outermost first, made one by one so that each made is known.
    std::vector<fs::path> missing;
    // With only a existing, a/b/c collects a/b and a/b/c and stops at a. symlink_status also stops
    // at a dangling link, which exists as a name. The root is its own parent, hence the second
    // break.
    for (fs::path p = directory; !p.empty(); p = p.parent_path()) {
        if (fs::exists(fs::symlink_status(p, ec))) break;
        missing.insert(missing.begin(), p);
        if (p == p.parent_path()) break;
    }
    for (const fs::path& p : missing) {
        if (::mkdir(p.c_str(), 0777) == 0) {
            // Directories that were there before, or that another run made, are not recorded and
            // so are not removed later.
            made_.push_back(p);
        } else if (errno != EEXIST) {  // EEXIST: another run made it meanwhile
            // No destructor runs when a constructor throws, so the directories made so far are
            // taken back here; errno is saved first because rmdir can change it.
            const int error = errno;
            removeEmpty();
            throw ToolError(directory.string() +
                            ": cannot make the directory: " + SystemErrorText(error));
        }
    }
}

OutputDirectory::~OutputDirectory() {
    removeEmpty();
}

void OutputDirectory::removeEmpty() noexcept {
    // Goes innermost first, as a parent can be removed only after its child. Once one stays, its
    // parents are not empty either, so the loop ends.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        if (::rmdir(it->c_str()) != 0) break;  // not empty: an output is there
    }
    made_.clear();
}
