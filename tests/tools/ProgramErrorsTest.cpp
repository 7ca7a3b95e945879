// How the program fails: usage errors exit 2 with a usage line; every other failure exits 1
// with one line "sdts-import: error: ..." naming the file and the reason in plain words (no
// exception class names nor GDAL chains unless --verbose), and leaves nothing at the
// destination; hostile archives are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

#include "tests/common/TempDir.h"
#include "tests/tools/ProgramFixtures.h"
#include "tests/tools/ProgramRunner.h"
#include "tests/tools/TestArchives.h"
#include "tools/base/TextFormat.h"
#include "tools/commands/DemoTerrain.h"

namespace fs = std::filesystem;
using tools_test::ArchiveEntry;
using tools_test::Contains;
using tools_test::RunProgram;

namespace {}  // namespace

TEST(ProgramErrors, UsageErrorsExitTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"import", "a.DDF", "b.tif", "--bogus"},                 // unknown option
        {"import", "a.DDF"},                                     // missing argument
        {"transmogrify", "a.DDF"},                               // unknown command
        {},                                                      // no command
        {"import", "a.DDF", ""},                                 // an empty output name
        {"import", "a.DDF", "b.tif", "--t-srs", "EPSG:999999"},  // PROJ cannot read it
    };
    for (const auto& args : cases) {
        const auto run = RunProgram(args);
        EXPECT_EQ(run.exitStatus, 2) << run.err;
        EXPECT_EQ(run.err.rfind("usage: sdts-import ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
        EXPECT_EQ(run.lastErrorLine().rfind("sdts-import: error: ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find("Exception"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(Contains(RunProgram(cases.back()).lastErrorLine(),
                         "--t-srs: cannot read \"EPSG:999999\": "));
    const auto help = RunProgram({"import", "--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_TRUE(Contains(help.out, "--t-srs")) << help.out;
    const auto version = RunProgram({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out.rfind("sdts-import ", 0), 0u);
}

TEST(ProgramErrors, FailuresEndWithOneLineNamingTheFileAndTheReason) {
    sdts_test::TempDir tmp;
    const fs::path good = tools_test::WriteTestTransfer(tmp / "good", "GOOD", 20, 20);
    const fs::path noXref = tools_test::WriteTestTransfer(tmp / "noxref", "NOXR", 20, 20, {"XREF"});
    const fs::path unreadable = tools_test::WriteTestTransfer(tmp / "perm", "PERM", 20, 20);
    fs::permissions(tmp / "perm/PERMIREF.DDF", fs::perms::none);
    { std::ofstream(tmp / "notes.txt") << "not a transfer"; }
    { std::ofstream(tmp / "empty.DDF"); }
    { std::ofstream(tmp / "junk.tar.gz") << "not an archive"; }
    fs::create_directory(tmp / "out");
    // Six transfers, a prefix met twice: the refusal names a few by their places.
    const char* const many[][2] = {{"a", "P1"}, {"b", "P2"}, {"c", "P1"},
                                   {"d", "P4"}, {"e", "P5"}, {"f", "P6"}};
    for (const auto& [directory, prefix] : many)
        tools_test::WriteTestTransfer(tmp / "many" / directory, prefix, 5, 5);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> parts;  // in the error line
        bool needsNonRoot = false;       // root reads files whatever their mode
    } cases[] = {
        {{"import", (tmp / "missing/XXXXCEL0.DDF").string(), "o.tif"},
         {"missing/XXXXCEL0.DDF: no such file or directory"}},
        {{"info", (tmp / "nonexist").string()}, {"nonexist: no such file or directory"}},
        {{"import", noXref.string(), "o.tif"}, {"NOXRXREF.DDF: no such file or directory"}},
        {{"info", noXref.string()}, {"NOXRXREF.DDF: no such file or directory"}},
        {{"info", (tmp / "empty.DDF").string()}, {"empty.DDF: empty file"}},
        {{"import", (tmp / "notes.txt").string(), "o.tif"},
         {"notes.txt", "not an SDTS module file"}},
        {{"import", good.string(), (tmp / "notes.txt/o.tif").string()},
         {"notes.txt: exists and is not a directory"}},
        {{"import", good.string(), (tmp / "out").string()}, {"out: is a directory"}},
        {{"info", (tmp / "nothing.tgz").string()}, {"nothing.tgz: no such file or directory"}},
        {{"info", (tmp / "junk.tar.gz").string()},
         {"junk.tar.gz: cannot read the archive: ", "format"}},
        {{"info", (tmp / "many").string()},
         {"many: holds 6 transfers (a/P1, b/P2, c/P1, d/P4 and 2 more); name a module file of "
          "one, or use the batch command"}},
        {{"info", unreadable.string()}, {"PERMIREF.DDF: permission denied"}, true},
        {{"import", unreadable.string(), "o.tif"}, {"PERMIREF.DDF: permission denied"}, true},
    };
    for (const Case& c : cases) {
        if (c.needsNonRoot && ::geteuid() == 0) {
            std::printf("skipped as root (files are readable whatever their mode): %s %s\n",
                        c.args[0].c_str(), c.args[1].c_str());
            continue;
        }
        tools_test::ProgramOptions options;
        options.workingDirectory = tmp / "out";
        const auto run = RunProgram(c.args, options);
        EXPECT_EQ(run.exitStatus, 1) << run.err;
        EXPECT_EQ(run.out, "");
        // Only the error line: the failures all come before any progress.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.lastErrorLine().rfind("sdts-import: error: ", 0), 0u) << run.err;
        for (const std::string& part : c.parts) {
            EXPECT_TRUE(Contains(run.lastErrorLine(), part)) << part << "\n" << run.err;
        }
        // libtiff's function names, but not the word GeoTIFF.
        const std::string plain = ReplaceAll(run.err, "GeoTIFF", "");
        for (const char* internal : {"Exception", "sio_", "TIFF", "caused by"}) {
            EXPECT_FALSE(Contains(plain, internal)) << internal << "\n" << run.err;
        }
        EXPECT_TRUE(fs::is_empty(tmp / "out")) << run.err;
    }

    // --verbose adds what the layers reported before the same error line.
    const auto verbose = RunProgram({"import", noXref.string(), "o.tif", "--verbose"});
    EXPECT_EQ(verbose.exitStatus, 1);
    EXPECT_TRUE(Contains(verbose.err, "sdts-import: detail: ")) << verbose.err;
    EXPECT_TRUE(Contains(verbose.err, "Exception")) << verbose.err;
    EXPECT_TRUE(Contains(verbose.lastErrorLine(), "NOXRXREF.DDF: no such file or directory"))
        << verbose.err;
}

TEST(ProgramErrors, AWritePastTheFileSizeLimitFailsCleanly) {
    sdts_test::TempDir tmp;
    // Terrain, not a slope, so that the GeoTIFF does not compress to nothing.
    const fs::path big = WriteDemoTransfer(tmp / "big", "BIG1", 1500, 1500);
    fs::create_directory(tmp / "out");
    tools_test::ProgramOptions options;
    options.fileSizeLimitBlocks = 400;  // 400 KiB: the GeoTIFF takes about 900
    const auto run =
        RunProgram({"import", big.string(), (tmp / "out/big.tif").string(), "-q"}, options);
    // SIGXFSZ is ignored: the write fails, and the failure is reported and cleaned up.
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_TRUE(Contains(run.lastErrorLine(), "out/big.tif: cannot write the file: file too large"))
        << run.err;
    EXPECT_FALSE(Contains(run.err, "TIFF")) << run.err;
    EXPECT_TRUE(fs::is_empty(tmp / "out"));
}

TEST(ProgramErrors, HostileArchivesAreRefusedAndWriteNothingOutside) {
    sdts_test::TempDir tmp;
    const fs::path good = tmp / "good";
    tools_test::WriteTestTransfer(good, "GOOD", 20, 20);
    fs::create_directory(tmp / "work");
    fs::create_directory(tmp / "tmp");
    const std::string absoluteTarget = (tmp / "absolute-victim").string();
    struct Case {
        const char* what;
        ArchiveEntry hostile;
    } cases[] = {
        {"climbing name", {"../victim", "overwritten"}},
        {"absolute name", {absoluteTarget, "overwritten"}},
        {"symlink out", {"g/escape", "../../victim", ArchiveEntry::Kind::Symlink}},
    };
    for (const Case& c : cases) {
        // The transfer's own files first, so that some entries are unpacked before the bad one.
        std::vector<ArchiveEntry> entries = tools_test::EntriesOfDirectory(good, "g");
        entries.push_back(c.hostile);
        tools_test::WriteArchive(tmp / "work/hostile.tar.gz", entries);

        tools_test::ProgramOptions options;
        options.workingDirectory = tmp / "work";
        options.environment = {"TMPDIR=" + (tmp / "tmp").string()};
        const auto run = RunProgram({"import", "hostile.tar.gz", "o.tif"}, options);
        EXPECT_EQ(run.exitStatus, 1) << c.what;
        EXPECT_TRUE(Contains(run.lastErrorLine(), "hostile.tar.gz: refused")) << run.err;
        EXPECT_FALSE(fs::exists(tmp / "victim")) << c.what;
        EXPECT_FALSE(fs::exists(tmp / "work/victim")) << c.what;
        EXPECT_FALSE(fs::exists(absoluteTarget)) << c.what;
        EXPECT_TRUE(fs::is_empty(tmp / "tmp")) << c.what;
        EXPECT_EQ(tools_test::NamesIn(tmp / "work"), std::vector<std::string>{"hostile.tar.gz"})
            << c.what;
    }
}

TEST(ProgramDemo, WritesATransferThatImports) {
    sdts_test::TempDir tmp;
    const auto demo = RunProgram({"demo", (tmp / "demo").string()});
    ASSERT_EQ(demo.exitStatus, 0) << demo.err;
    EXPECT_TRUE(Contains(demo.out, "DEMOCEL0.DDF")) << demo.out;
    // Writing it again over itself is refused.
    EXPECT_EQ(RunProgram({"demo", (tmp / "demo").string()}).exitStatus, 1);

    const auto info = RunProgram({"info", (tmp / "demo").string()});
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_TRUE(Contains(info.out, "420 x 470 cells")) << info.out;
    EXPECT_TRUE(Contains(info.out, "NAD83 / UTM zone 13N")) << info.out;
    EXPECT_TRUE(Contains(info.out, "Cell format:       BI16")) << info.out;

    const auto run = RunProgram(
        {"import", (tmp / "demo/DEMOCEL0.DDF").string(), (tmp / "demo.tif").string(), "-q"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const engine::RasterFileInfo tif = tools_test::ReadBack(tmp / "demo.tif");
    EXPECT_EQ(tif.width, 420);
    EXPECT_EQ(tif.height, 470);
    EXPECT_GT(tif.overviewCount, 0);
    // Plausible mountain terrain: no void value among the cells, a relief of hundreds of metres.
    EXPECT_GE(tif.minValue, 1450);
    EXPECT_LE(tif.maxValue, 3500);
    EXPECT_GT(tif.maxValue - tif.minValue, 500);
}

namespace {

// A small file system of its own (tmpfs) at a directory, unmounted with the object; mounted()
// is false where the system does not let this process mount one.
class SmallDisk {
public:
    SmallDisk(const fs::path& at, const std::string& size) : at_(at) {
        fs::create_directories(at);
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

private:
    fs::path at_;
    bool mounted_ = false;
};

}  // namespace

TEST(ProgramErrors, AFullDiskDuringAReprojectionNamesTheOutputAndTheReason) {
    sdts_test::TempDir tmp;
    const fs::path source = WriteDemoTransfer(tmp / "in", "FULL", 600, 600);
    const SmallDisk disk(tmp / "disk", "6m");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs CAP_SYS_ADMIN)";
    const fs::path out = tmp / "disk/o.tif";
    // The free-space check passes (the forecast is of the transfer's grid); ten times finer
    // cells then fill the disk while the reprojected grid is written.
    const auto full = RunProgram({"import", source.string(), out.string(), "--t-srs", "EPSG:4326",
                                  "--resolution", "0.0001", "-q"});
    EXPECT_EQ(full.exitStatus, 1) << full.err;
    EXPECT_EQ(full.lastErrorLine(), "sdts-import: error: " + out.string() +
                                        ": cannot write the file: no space left on device");
    EXPECT_TRUE(fs::is_empty(tmp / "disk")) << full.err;

    // The check counts the uncompressed copy a reprojection keeps beside the output: where
    // only the GeoTIFF would fit, the reprojection is refused before it starts.
    const SmallDisk smaller(tmp / "smaller", "3m");
    ASSERT_TRUE(smaller.mounted());
    const fs::path small = tmp / "smaller/o.tif";
    const auto refused =
        RunProgram({"import", source.string(), small.string(), "--t-srs", "EPSG:4326", "-q"});
    EXPECT_EQ(refused.exitStatus, 1) << refused.err;
    EXPECT_TRUE(Contains(refused.lastErrorLine(),
                         (tmp / "smaller").string() +
                             ": not enough free space for the GeoTIFF and the uncompressed copy "
                             "the reprojection reads: it needs up to "))
        << refused.err;
    EXPECT_TRUE(fs::is_empty(tmp / "smaller"));
    const auto plain = RunProgram({"import", source.string(), small.string(), "-q"});
    EXPECT_EQ(plain.exitStatus, 0) << plain.err;
}
