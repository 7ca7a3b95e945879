// Faults through the file-system layer, on every operation, as SQLite's test VFS injects them:
// an import, a reprojected import and a mosaic run once to count the operations they make, then
// once for every N with the N-th failing. A run the fault ends exits 1 naming a path the user
// gave (an input or the output, or its directory), leaves nothing behind (no private directory,
// no temporary file) and the existing output it was to replace as it was; only a fault the run
// can do without (a removal, tried again; the reprojection's optional temporary file) lets it
// succeed, with the output complete.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/CountedFaults.h"
#include "tests/common/TempDir.h"
#include "tests/tools/InProcessRun.h"
#include "tests/tools/ProgramFixtures.h"
#include "tests/tools/TestArchives.h"

namespace fs = std::filesystem;

namespace {

struct Sweep {
    const char* what;
    std::vector<std::string> (*args)(const fs::path& in, const fs::path& out);
};

// What a run may go on without: a removal in the clean-up, which the program tries twice, and
// the reservation of the reprojection's empty temporary file ("glt..."), which the import object
// does without when it cannot be made.
bool mayGoOnWithout(const std::string& operation) {
    return operation.rfind("remove", 0) == 0 || (operation.rfind("makeUniqueFile ", 0) == 0 &&
                                                 operation.find("/glt") != std::string::npos);
}

class CountedFaultSweep : public ::testing::TestWithParam<Sweep> {};

TEST_P(CountedFaultSweep, EveryFailedOperationEndsTheRunCleanly) {
    const Sweep& sweep = GetParam();
    sdts_test::TempDir tmp;
    const fs::path in = tmp / "in";
    const fs::path out = tmp / "out";
    const fs::path temporary = tmp / "tmp";
    tools_test::WriteTestTransfer(in / "a", "AAAA", 40, 30);
    tools_test::WriteTestTransfer(in / "b", "BBBB", 40, 30);
    fs::create_directories(out);
    fs::create_directories(temporary);
    const std::optional<std::string> oldTmp =
        std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
    setenv("TMPDIR", temporary.c_str(), 1);

    // The output the runs are to replace.
    const fs::path existing = out / "o.tif";
    tools_test::WriteTestTransfer(tmp / "first", "FRST", 20, 10);
    ASSERT_EQ(
        tools_test::RunInProcess({"import", (tmp / "first").string(), existing.string(), "-q"})
            .exitStatus,
        0);
    const std::string before = tools_test::ReadFile(existing);
    const std::vector<std::string> args = sweep.args(in, out);

    uint64_t operations = 0;
    std::string written;
    {
        sdts_test::CountedFaults counting;
        const auto clean = tools_test::RunInProcess(args);
        ASSERT_EQ(clean.exitStatus, 0) << clean.error;
        operations = counting.count();
        written = tools_test::ReadFile(existing);
    }
    ASSERT_GT(operations, 10u);
    std::ofstream(existing, std::ios::binary | std::ios::trunc) << before;

    int failedRuns = 0;
    for (uint64_t n = 1; n <= operations; ++n) {
        std::string failed;
        tools_test::InProcessResult run;
        {
            sdts_test::CountedFaults faults(n);
            run = tools_test::RunInProcess(args);
            failed = faults.failed();
        }
        SCOPED_TRACE("operation " + std::to_string(n) + " of " + std::to_string(operations) +
                     " failing: " + failed);
        if (failed.empty()) continue;  // this run made fewer operations (threads' timing)
        EXPECT_EQ(tools_test::NamesIn(out), std::vector<std::string>{"o.tif"});
        EXPECT_TRUE(fs::is_empty(temporary));
        if (run.exitStatus == 0) {
            EXPECT_TRUE(mayGoOnWithout(failed)) << "a fault went unnoticed";
            EXPECT_EQ(tools_test::ReadFile(existing), written);
            std::ofstream(existing, std::ios::binary | std::ios::trunc) << before;
            continue;
        }
        ++failedRuns;
        EXPECT_EQ(run.exitStatus, 1) << run.error;
        EXPECT_TRUE(tools_test::Contains(run.error, in.string()) ||
                    tools_test::Contains(run.error, out.string()))
            << run.error;
        EXPECT_EQ(run.error.find("/proc/"), std::string::npos) << run.error;
        EXPECT_EQ(tools_test::ReadFile(existing), before) << run.error;
    }
    EXPECT_GT(failedRuns, 0);
    RecordProperty("operations", static_cast<int>(operations));
    RecordProperty("failed", failedRuns);
    if (oldTmp) {
        setenv("TMPDIR", oldTmp->c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

const Sweep kSweeps[] = {
    {"import",
     [](const fs::path& in, const fs::path& out) {
         return std::vector<std::string>{"import", (in / "a").string(), (out / "o.tif").string(),
                                         "--overwrite", "-q"};
     }},
    {"reprojected_import",
     [](const fs::path& in, const fs::path& out) {
         return std::vector<std::string>{"import",  (in / "a").string(), (out / "o.tif").string(),
                                         "--t-srs", "EPSG:4326",         "--overwrite",
                                         "-q"};
     }},
    {"mosaic",
     [](const fs::path& in, const fs::path& out) {
         return std::vector<std::string>{
             "mosaic", in.string(), "--out", (out / "o.tif").string(), "--overwrite", "-q"};
     }},
};

INSTANTIATE_TEST_SUITE_P(Runs, CountedFaultSweep, ::testing::ValuesIn(kSweeps),
                         [](const ::testing::TestParamInfo<Sweep>& info) {
                             return std::string(info.param.what);
                         });

}  // namespace
