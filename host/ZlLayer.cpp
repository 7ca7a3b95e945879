/*
 * Moves or deletes a layer's main file together with its side files, both walking the same list of
 * suffixes. The main file goes first; a side file that fails turns the result false but does not
 * stop the rest.
 */
#include "host/ZlLayer.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/FileSystem.h"
#include "engine/services/WrittenFiles.h"
#include "host/ZlSystem.h"

namespace fs = std::filesystem;

namespace {

// Each is appended to the full file name: "a.tif" gives "a.tif.ovr", not "a.ovr".
const char* const kSideSuffixes[] = {".aux.xml", ".ovr", ".ovr.aux.xml", ".msk", ".msk.aux.xml"};

// rename(2) replaces the target atomically; across volumes copy, then remove the source.
bool moveFile(const fs::path& from, const fs::path& to) {
    if (base::FileSystem::current().rename(from.string(), to.string())) return true;
    if (errno != EXDEV) return false;
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        // Takes away what a failed copy may have left at the target.
        fs::remove(to, ec);
        return false;
    }
    fs::remove(from, ec);
    return true;
}

}  // namespace

ZlLayer::~ZlLayer() = default;

void ZlLayer::ReleaseLayer(ZlLayer* layer) {
    delete layer;
}

bool ZlLayer::RenameLayerFiles(const std::wstring& source, const std::wstring& target, bool* flag,
                               double* progress, std::wstring* description) {
    const fs::path from(ZlSystem::WideToUtf8(source));
    const fs::path to(ZlSystem::WideToUtf8(target));
    std::error_code ec;
    if (source.empty() || target.empty() || !fs::is_regular_file(from, ec)) return false;
    // Also catches two spellings or links of one file. A target that does not exist counts as
    // different.
    if (fs::equivalent(from, to, ec)) {
        if (progress) *progress = 100.0;
        if (description) *description = target;
        if (flag) *flag = false;
        return true;
    }
    // Must be asked before the move, after which the target exists in any case.
    const bool replaced = fs::exists(to, ec);
    if (!moveFile(from, to)) return false;
    engine::WrittenFiles::Moved(from.string(), to.string());

    bool ok = true;
    for (const char* suffix : kSideSuffixes) {
        const fs::path sideFrom(from.string() + suffix);
        const fs::path sideTo(to.string() + suffix);
        if (fs::exists(sideFrom, ec)) {
            // The move stands before ok, so it runs even after an earlier failure.
            ok = moveFile(sideFrom, sideTo) && ok;
        } else if (fs::exists(sideTo, ec)) {
            fs::remove(sideTo, ec);
            ok = !ec && ok;
        }
    }
    if (flag) *flag = replaced;
    if (progress) *progress = 100.0;
    if (description) *description = target;
    return ok;
}

bool ZlLayer::DeleteLayerFiles(const std::wstring& path) {
    if (path.empty()) return false;
    const base::FileSystem& files = base::FileSystem::current();
    const std::string main = ZlSystem::WideToUtf8(path);
    bool ok = files.remove(main);
    for (const char* suffix : kSideSuffixes)
        ok = files.remove(main + suffix) && ok;
    return ok;
}
