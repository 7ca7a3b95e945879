// libFuzzer harness: the input as an archive file (tar, tar.gz, zip, or whatever else
// libarchive tells by its bytes) unpacked by the program's archive reader (ArchiveInput).
// Whatever the entries' names, sizes, types and links, the reader either unpacks or throws
// ToolError; what it unpacked are directories, regular files and links to regular files, all
// inside its private directory; nothing appears beside that directory or in the level above
// it; and the directory is gone with the object. A broken invariant aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/base/ToolError.h"
#include "tools/input/ArchiveInput.h"

namespace fs = std::filesystem;

namespace {

// $TMPDIR/sdts-fuzz-archive-XXXXXX/a: the reader's temporary directory is made in a; the level
// above catches an entry that climbs out.
fs::path top;
fs::path deepest;
fs::path input;
int inputFd = -1;

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "fuzz_archive_input: %s\n", what.c_str());
    std::abort();
}

// True when dir holds only the entry named only.
bool holdsOnly(const fs::path& dir, const std::string& only) {
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return false;
    bool alone = true;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != only) alone = false;
    }
    ::closedir(listing);
    return alone;
}

// Only what the harness made itself: the input, and the level down (once a reader is gone,
// whatever it wrote beside its directory is still there).
void checkNothingBeside() {
    if (!holdsOnly(deepest, input.filename().string()) || !holdsOnly(top, "a")) {
        broken("something was written beside " + deepest.string());
    }
}

// Every entry of the unpacked tree, links not followed.
void checkUnpacked(const fs::path& root) {
    // The reader's directory has no link in its path.
    const std::string inside = root.string() + "/";
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) broken("cannot look at " + it->path().string());
        if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) continue;
        if (!S_ISLNK(st.st_mode))
            broken("neither file, directory nor link: " + it->path().string());
        std::error_code ec;
        const fs::path target = fs::canonical(it->path(), ec);
        if (ec) broken("a link leads nowhere: " + it->path().string());
        if (target.string().compare(0, inside.size(), inside) != 0) {
            broken("a link leads outside: " + it->path().string() + " -> " + target.string());
        }
        if (!fs::is_regular_file(target)) broken("a link leads to no file: " + it->path().string());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sdts-fuzz-archive-XXXXXX";
    if (!::mkdtemp(pattern.data())) broken("cannot make " + pattern);
    top = pattern;
    deepest = top / "a";
    fs::create_directories(deepest);
    input = deepest / "input.tar.gz";
    inputFd = ::open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (inputFd < 0) broken("cannot make " + input.string());
    // The reader makes its directories in $TMPDIR.
    ::setenv("TMPDIR", deepest.c_str(), 1);
    ::unsetenv("SDTS_IMPORT_MAX_UNPACK_RATIO");
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(top, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input file stays open: each input replaces the last one's bytes.
    if (::ftruncate(inputFd, 0) != 0 ||
        ::pwrite(inputFd, data, size, 0) != static_cast<ssize_t>(size)) {
        broken("cannot write the input");
    }
    try {
        const ArchiveInput archive(input);
        checkUnpacked(archive.directory());
        // Messages name the archive's files by the archive's name.
        const std::string named = archive.describe(archive.directory().string() + "/x");
        if (named != input.string() + ":x") broken("describe gives " + named);
    } catch (const ToolError&) {
        // A refusal, or an archive that cannot be read: said in words.
    }
    checkNothingBeside();
    return 0;
}
