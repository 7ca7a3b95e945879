// libFuzzer harness: the input as an archive file (tar, tar.gz, zip, or whatever else
// libarchive tells by its bytes) unpacked by the program's archive reader (ArchiveInput).
// Whatever the entries' names, sizes, types and links, the reader either unpacks or throws
// ToolError; what it unpacked are directories, regular files and links to regular files, all
// inside its private directory; nothing appears beside that directory or in the three levels
// above it; and the directory is gone with the object. A broken invariant aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include <sys/stat.h>

#include "tools/base/ToolError.h"
#include "tools/input/ArchiveInput.h"

namespace fs = std::filesystem;

namespace {

// $TMPDIR/sdts-fuzz-archive-XXXXXX/a/b/c: the reader's temporary directory is made in c; the
// levels above catch an entry that climbs out.
fs::path top;
fs::path deepest;
fs::path input;

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "fuzz_archive_input: %s\n", what.c_str());
    std::abort();
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Only what the harness made itself: the input, the next level down, and while a reader
// lives, its own directory.
void checkNothingBeside(const fs::path& readerDirectory) {
    for (fs::path dir = deepest; dir != top.parent_path(); dir = dir.parent_path()) {
        std::set<std::string> expected;
        if (dir == deepest) {
            expected.insert(input.filename().string());
            if (!readerDirectory.empty()) expected.insert(readerDirectory.filename().string());
        } else {
            expected.insert(dir == top ? "a" : dir == top / "a" ? "b" : "c");
        }
        if (namesIn(dir) != expected) broken("something was written beside " + dir.string());
    }
}

// Every entry of the unpacked tree, links not followed.
void checkUnpacked(const fs::path& root) {
    const fs::path canonicalRoot = fs::canonical(root);
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) broken("cannot look at " + it->path().string());
        if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) continue;
        if (!S_ISLNK(st.st_mode))
            broken("neither file, directory nor link: " + it->path().string());
        std::error_code ec;
        const fs::path target = fs::canonical(it->path(), ec);
        if (ec) broken("a link leads nowhere: " + it->path().string());
        const std::string inside = canonicalRoot.string() + "/";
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
    deepest = top / "a" / "b" / "c";
    fs::create_directories(deepest);
    input = deepest / "input.tar.gz";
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
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) broken("cannot write the input");
    }
    try {
        const ArchiveInput archive(input);
        checkNothingBeside(archive.directory());
        checkUnpacked(archive.directory());
        // Messages name the archive's files by the archive's name.
        const std::string named = archive.describe(archive.directory().string() + "/x");
        if (named != input.string() + ":x") broken("describe gives " + named);
    } catch (const ToolError&) {
        // A refusal, or an archive that cannot be read: said in words.
    }
    checkNothingBeside(fs::path());
    return 0;
}
