#include "tools/staging/StagedOutput.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileSystem.h"
#include "host/ZlLayer.h"
#include "host/ZlSystem.h"
#include "tools/base/FileDescriptor.h"
#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"
#include "tools/input/InputFiles.h"
#include "tools/staging/RunRecord.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStagingPrefix = ".sdts-import-";

fs::path directoryOf(const fs::path& destination) {
    const fs::path parent = destination.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

const fs::path& checkedDestination(const fs::path& destination, bool overwrite,
                                   const InputFiles* inputs) {
    CheckDestination(destination, overwrite, inputs);
    return destination;
}

std::string appearedText(const fs::path& to) {
    return to.string() + ": appeared while the import ran; add --overwrite to replace it";
}

// Removes path through the file system layer, trying once more when the system refuses: what
// an output leaves behind goes whatever one call says.
void removeFile(const fs::path& path) {
    const base::FileSystem& files = base::FileSystem::current();
    if (!files.remove(path.string())) files.remove(path.string());
}

}  // namespace

std::string ExistsAlreadyText(const fs::path& destination, const std::string& orElse) {
    return destination.string() + ": exists already; add --overwrite to replace it" + orElse;
}

void CheckDestination(const fs::path& destination, bool overwrite, const InputFiles* inputs) {
    if (inputs) {
        if (const fs::path* input = inputs->find(destination)) {
            throw ToolError(destination.string() + ": is the input file " + input->string() +
                            "; name another output");
        }
    }
    const base::FileSystem& files = base::FileSystem::current();
    // The name itself, a symbolic link not followed: a link, even one to nothing, is a name
    // that exists, replaced (never written through) only when overwriting is asked for.
    struct stat named {};
    const bool exists = files.status(destination.string(), named, false);
    if (!exists && errno != ENOENT && errno != ENOTDIR) {
        throw ToolError(destination.string() + ": cannot look at it: " + SystemErrorText(errno));
    }
    struct stat target = named;
    const bool link = exists && S_ISLNK(named.st_mode);
    const bool resolves = link && files.status(destination.string(), target, true);
    if (exists && (!link || resolves)) {
        if (S_ISDIR(target.st_mode)) {
            throw ToolError(destination.string() +
                            ": is a directory; name the GeoTIFF file to write");
        }
        if (!S_ISREG(target.st_mode)) {
            throw ToolError(destination.string() +
                            ": is not a regular file (a device, pipe or socket); name the GeoTIFF "
                            "file to write");
        }
    }
    if (exists && !overwrite) {
        throw OutputExists(link && !resolves
                               ? destination.string() +
                                     ": exists already, a symbolic link to nothing; add "
                                     "--overwrite to replace the link"
                               : ExistsAlreadyText(destination));
    }
    const fs::path dir = directoryOf(destination);
    struct stat directory {};
    if (!files.status(dir.string(), directory)) {
        // A missing directory passes (it is made); one the system cannot look at does not.
        if (errno != ENOENT && errno != ENOTDIR) {
            throw DestinationError(dir.string() + ": cannot look at it: " + SystemErrorText(errno));
        }
    } else if (S_ISDIR(directory.st_mode) && ::access(dir.c_str(), W_OK | X_OK) != 0) {
        throw DestinationError(dir.string() +
                               ": cannot write in this directory: " + SystemErrorText(errno));
    }
}

void MoveNoReplace(const fs::path& from, const fs::path& to) {
    if (base::FileSystem::current().moveNoReplace(from.string(), to.string())) return;
    const int error = errno;
    if (error == EEXIST) throw OutputExists(appearedText(to));
    throw ToolError(to.string() +
                    ": cannot move the finished GeoTIFF there: " + SystemErrorText(error));
}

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
    if (committed_) return;
    run_record::Removed(destination_);
    if (!own_) removeStaged();
}

void StagedOutput::removeStaged() noexcept {
    const std::string stagedName = staged_.filename().string();
    removeFile(staged_);
    std::error_code ec;
    for (fs::directory_iterator it(directory_->reference(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > stagedName.size() &&
            name.compare(0, stagedName.size(), stagedName) == 0 && name[stagedName.size()] == '.') {
            removeFile(it->path());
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
            const int error = errno;
            const std::string gone = destinationGone();
            if (!gone.empty()) throw DestinationError(gone);
            throw ToolError(destination_.string() + ": cannot move the finished GeoTIFF there" +
                            (error ? ": " + SystemErrorText(error) : ""));
        }
        committed_ = true;
        run_record::Kept(destination_);
        return;
    }
    try {
        MoveNoReplace(staged_, destination_);
    } catch (const OutputExists&) {
        throw;
    } catch (const ToolError&) {
        const std::string gone = destinationGone();
        if (!gone.empty()) throw DestinationError(gone);
        throw;
    }
    committed_ = true;
    run_record::Kept(destination_);
    // Side files GDAL may have kept beside the staged file (staged + ".aux.xml", ...) follow
    // it under the same suffix; the destination was free, so what they replace can only
    // have described another file.
    const std::string stagedName = staged_.filename().string() + ".";
    std::error_code ec;
    for (fs::directory_iterator it(directory_->reference(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, stagedName.size(), stagedName) != 0) continue;
        base::FileSystem::current().rename(
            it->path().string(), destination_.string() + name.substr(stagedName.size() - 1));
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
                if (out.compare(file, staged.size(), staged) == 0) {
                    end += staged.size();
                } else {
                    while (end < out.size() && nameChar(out[end]))
                        ++end;
                }
                to = end > file ? destination_.string() : dir + "/";
            }
            out.replace(at, end - at, to);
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
    const FileDescriptor up(
        ::openat(directory_->descriptor(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const fs::path dir = directoryOf(destination_);
    struct stat self {};
    const bool removed = ::fstat(directory_->descriptor(), &self) == 0 && self.st_nlink == 0;
    const bool moved = up.get() >= 0 && ::fstat(up.get(), &parent) == 0 &&
                       (::stat(dir.c_str(), &named) != 0 || named.st_dev != parent.st_dev ||
                        named.st_ino != parent.st_ino);
    if (!removed && !moved && ::stat(dir.c_str(), &named) == 0) return "";
    return dir.string() + ": was removed or renamed while the run went on";
}

OutputDirectory::OutputDirectory(const fs::path& directory) {
    if (directory.empty()) return;
    const base::FileSystem& files = base::FileSystem::current();
    struct stat st {};
    if (files.status(directory.string(), st)) {
        if (S_ISDIR(st.st_mode)) return;
        throw ToolError(directory.string() + ": exists and is not a directory");
    }
    if (errno != ENOENT) {
        throw ToolError(directory.string() + ": cannot look at it: " + SystemErrorText(errno));
    }
    // The missing ancestors, outermost first, made one by one so that each made is known.
    std::vector<fs::path> missing;
    for (fs::path p = directory; !p.empty(); p = p.parent_path()) {
        struct stat ancestor {};
        if (files.status(p.string(), ancestor, false) || errno != ENOENT) break;
        missing.insert(missing.begin(), p);
        if (p == p.parent_path()) break;
    }
    for (const fs::path& p : missing) {
        if (files.makeDirectory(p.string(), 0777)) {
            made_.push_back(p);
        } else if (errno != EEXIST) {  // EEXIST: another run made it meanwhile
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
    const base::FileSystem& files = base::FileSystem::current();
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        // A directory that is not empty holds an output, and stays; any other refusal is tried
        // once more.
        if (files.remove(it->string())) continue;
        if (errno == ENOTEMPTY || errno == EEXIST || !files.remove(it->string())) break;
    }
    made_.clear();
}
