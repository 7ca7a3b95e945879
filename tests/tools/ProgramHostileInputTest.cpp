// Inputs from strangers and careless users: what would make a run wait for ever (a FIFO, a
// device, a pipe that stalls) is refused at once, naming it; names and texts that would forge
// a line or steer the terminal are shown escaped; paths that are not UTF-8 work like any
// other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sdts/writer/TransferWriter.h"
#include "tests/common/TempDir.h"
#include "tests/tools/ProgramFixtures.h"
#include "tests/tools/ProgramRunner.h"
#include "tests/tools/TestArchives.h"

namespace fs = std::filesystem;
using tools_test::ArchiveEntry;
using tools_test::Contains;
using tools_test::RunProgram;
using Kind = tools_test::ArchiveEntry::Kind;

namespace {

// True when text holds a byte a terminal obeys (a control character other than the newline
// ending each line).
bool holdsControls(const std::string& text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n') || u == 0x7F) return true;
    }
    return false;
}

// The lines of text.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

TEST(ProgramHostileInput, WhatWouldBlockIsRefusedAtOnceNamingIt) {
    sdts_test::TempDir tmp;
    const fs::path good = tmp / "good";
    tools_test::WriteTestTransfer(good, "GOOD", 20, 20);
    // A transfer whose cell module is a FIFO.
    const fs::path fifoModule = tmp / "fifomod";
    fs::create_directory(fifoModule);
    for (const auto& file : fs::directory_iterator(good)) {
        if (file.path().filename() != "GOODCEL0.DDF") {
            fs::copy_file(file.path(), fifoModule / file.path().filename());
        }
    }
    ASSERT_EQ(::mkfifo((fifoModule / "GOODCEL0.DDF").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((tmp / "fifo.tar.gz").c_str(), 0600), 0);
    // A pipe that stalls: a writer holds it open after the first bytes of an archive.
    const fs::path archive = tmp / "good.tar";
    tools_test::WriteArchive(archive, tools_test::EntriesOfDirectory(good, "good"), false);
    ASSERT_EQ(::mkfifo((tmp / "stalled.tar").c_str(), 0600), 0);
    const int writer = ::open((tmp / "stalled.tar").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const std::string head = tools_test::ReadFile(archive).substr(0, 2048);
    ASSERT_EQ(::write(writer, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    // An archive whose cell module entry is a FIFO.
    std::vector<ArchiveEntry> entries = tools_test::EntriesOfDirectory(good, "good");
    for (ArchiveEntry& e : entries) {
        if (e.name == "good/GOODCEL0.DDF") e = {e.name, "", Kind::Fifo};
    }
    tools_test::WriteArchive(tmp / "fifoentry.tgz", entries);
    fs::create_directory(tmp / "out");
    fs::create_directory(tmp / "tmp");

    const std::string fifo = ": is a FIFO (named pipe), not a regular file";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string lastLine;
    } cases[] = {
        {"FIFO as the archive",
         {"info", (tmp / "fifo.tar.gz").string()},
         (tmp / "fifo.tar.gz").string() + fifo},
        {"FIFO as a module of a directory",
         {"import", fifoModule.string(), (tmp / "out/o.tif").string()},
         (fifoModule / "GOODCEL0.DDF").string() + fifo},
        {"FIFO as the module file named",
         {"info", (fifoModule / "GOODCEL0.DDF").string()},
         (fifoModule / "GOODCEL0.DDF").string() + fifo},
        {"a pipe that stalls",
         {"import", (tmp / "stalled.tar").string(), (tmp / "out/o.tif").string()},
         (tmp / "stalled.tar").string() + fifo},
        {"FIFO as a module entry of an archive",
         {"import", (tmp / "fifoentry.tgz").string(), (tmp / "out/o.tif").string()},
         (tmp / "fifoentry.tgz").string() +
             ": refused: the entry \"good/GOODCEL0.DDF\" is a FIFO (named pipe), not a regular "
             "file"},
        {"a device",
         {"batch", "/dev/zero", "--out", (tmp / "out").string()},
         "/dev/zero: is a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        tools_test::ProgramOptions options;
        options.environment = {"TMPDIR=" + (tmp / "tmp").string()};
        // Were it to wait, the signal would still end it.
        options.interruptAfterSeconds = 0.5;
        options.timeoutSeconds = 20;
        const auto run = RunProgram(c.args, options);
        EXPECT_FALSE(run.interruptSent) << c.what << ": still running after half a second";
        EXPECT_EQ(run.exitStatus, 1) << c.what << "\n" << run.err;
        EXPECT_EQ(run.lastErrorLine(), "sdts-import: error: " + c.lastLine) << c.what;
        EXPECT_TRUE(fs::is_empty(tmp / "out")) << c.what;
        EXPECT_TRUE(fs::is_empty(tmp / "tmp")) << c.what;
    }
    ::close(writer);
}

TEST(ProgramHostileInput, NamesAndTextsCannotForgeLinesNorSteerTheTerminal) {
    sdts_test::TempDir tmp;
    // An entry name that would print a line of its own.
    const std::string forged = "ok\nsdts-import: everything is fine\n../../evil";
    tools_test::WriteArchive(tmp / "forged.tgz", {{forged, "x"}});
    const auto refused = RunProgram({"info", (tmp / "forged.tgz").string()});
    EXPECT_EQ(refused.exitStatus, 1);
    for (const std::string& line : linesOf(refused.err))
        EXPECT_NE(line, "sdts-import: everything is fine") << refused.err;
    EXPECT_TRUE(
        Contains(refused.lastErrorLine(), "\"ok\\nsdts-import: everything is fine\\n../../evil\""))
        << refused.err;

    // A directory, an entry name and a title with ESC, BEL and DEL in them.
    const fs::path dir = tmp / "\x1b[2Jin\x07";
    sdts::TransferParams params;
    params.prefix = "ESC1";
    params.width = 12;
    params.height = 10;
    params.title = "\x1b]0;pwned\x07VALLEY";
    fs::create_directories(dir);
    sdts::WriteTransfer(dir, params, std::vector<double>(120, 1500.0));
    tools_test::WriteArchive(tmp / "named.tgz",
                             tools_test::EntriesOfDirectory(dir, "\x1b[31mred\x7f"));
    const std::vector<std::vector<std::string>> runs = {
        {"info", dir.string()},
        {"info", (tmp / "named.tgz").string()},
        {"import", dir.string(), (tmp / "o.tif").string(), "--progress", "plain"},
        {"batch", dir.string(), (tmp / "named.tgz").string(), "--out", (tmp / "b").string(),
         "--progress", "plain"},
        {"info", (dir / "ESC1XXXX.DDF").string()},
    };
    for (const std::vector<std::string>& args : runs) {
        const auto run = RunProgram(args);
        EXPECT_FALSE(holdsControls(run.out)) << args[0] << "\n" << run.out;
        EXPECT_FALSE(holdsControls(run.err)) << args[0] << "\n" << run.err;
    }
    const auto info = RunProgram({"info", (tmp / "named.tgz").string()});
    EXPECT_TRUE(Contains(info.out, "Title:             \\x1b]0;pwned\\x07VALLEY")) << info.out;
    EXPECT_TRUE(Contains(info.out, "named.tgz:\\x1b[31mred\\x7f/ESC1CEL0.DDF")) << info.out;
    // JSON carries the texts JSON-escaped, not shown-escaped.
    const auto json = RunProgram({"info", dir.string(), "--json"});
    EXPECT_TRUE(Contains(json.out, "\"title\": \"\\u001b]0;pwned\\u0007VALLEY\"")) << json.out;
}

TEST(ProgramHostileInput, PathsThatAreNotUtf8WorkAndAreShownEscaped) {
    sdts_test::TempDir tmp;
    const fs::path in = tmp / "\xff\xfe";
    tools_test::WriteTestTransfer(in, "BYTE", 30, 20);
    const fs::path out = tmp / "\xff\xfe.tif";
    const auto import = RunProgram({"import", in.string(), out.string(), "-q"});
    EXPECT_EQ(import.exitStatus, 0) << import.err;
    EXPECT_TRUE(fs::is_regular_file(out));
    EXPECT_EQ(tools_test::ReadBack(out).width, 30);
    EXPECT_EQ(import.out.rfind((tmp / "\\xff\\xfe.tif (").string(), 0), 0u) << import.out;

    const auto info = RunProgram({"info", (in / "BYTELDEF.DDF").string()});
    EXPECT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_TRUE(Contains(info.out, (tmp / "\\xff\\xfe/BYTELDEF.DDF").string())) << info.out;

    const fs::path outDir = tmp / "\xff";
    const auto batch = RunProgram({"batch", in.string(), "--out", outDir.string(), "-q"});
    EXPECT_EQ(batch.exitStatus, 0) << batch.err;
    EXPECT_TRUE(fs::is_regular_file(outDir / "BYTE.tif"));
    EXPECT_TRUE(Contains(batch.out, (tmp / "\\xff/BYTE.tif").string())) << batch.out;
    // A missing one is missing, in so many words.
    const auto missing = RunProgram({"info", (tmp / "\xfe/none.DDF").string()});
    EXPECT_EQ(missing.lastErrorLine(), "sdts-import: error: " + (tmp / "\\xfe/none.DDF").string() +
                                           ": no such file or directory");
}

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space: the program built
// with them cannot run under an address-space limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PROGRAM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PROGRAM_SANITIZED 1
#endif
#endif

TEST(ProgramHostileInput, HeadersClaimingHugeGridsTakeNoMemoryByTheirClaims) {
#ifdef PROGRAM_SANITIZED
    GTEST_SKIP() << "an address-space limit cannot hold a sanitized program";
#endif
    // LDEF claims far more than the cells hold, and the cell module is a sparse file large
    // enough for its size not to refuse the claim; the program runs under ulimit -v 256 MiB.
    // Nothing is sized by the claim before a row bears it out.
    constexpr long kLimitKb = 256 * 1024;
    const struct {
        const char* what;
        const char* rows;
        const char* columns;
        uint64_t cells;
    } cases[] = {
        {"128 rows of 3,000,000 columns", "128", "3000000", 128ull * 3000000},
        {"1 row of 2,147,483,647 columns", "1", "2147483647", 2147483647ull},
    };
    sdts_test::TempDir tmp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = tmp / "in";
        fs::remove_all(dir);
        fs::create_directories(dir);
        sdts::TransferParams params;
        params.prefix = "HUGE";
        params.width = 40;
        params.height = 30;
        params.subfieldTexts = {{"NROW", c.rows}, {"NCOL", c.columns}};
        sdts::WriteTransfer(dir, params, std::vector<double>(40 * 30, 1500.0));
        const fs::path cells = dir / "HUGECEL0.DDF";
        fs::resize_file(cells, c.cells * 2);  // BI16: room for every cell claimed
        const std::string says = cells.string() + ": row 1 of " + c.rows +
                                 " holds 40 cells instead of " + c.columns +
                                 " (the width HUGELDEF.DDF gives)";
        tools_test::ProgramOptions options;
        options.addressSpaceLimitKb = kLimitKb;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"import", dir.string(), (tmp / "o.tif").string()},
              std::vector<std::string>{"info", dir.string(), "--check"}}) {
            SCOPED_TRACE(args[0]);
            const auto run = RunProgram(args, options);
            EXPECT_EQ(run.exitStatus, 1) << run.err;
            EXPECT_EQ(run.lastErrorLine(), "sdts-import: error: " + says);
            EXPECT_LT(run.peakRssKb, kLimitKb);
            EXPECT_FALSE(fs::exists(tmp / "o.tif"));
        }
    }
}
