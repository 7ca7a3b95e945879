// The cores the process may use: its affinity mask and its control group's CPU quota, which the
// worker pool follows unless SDTS_IMPORT_THREADS says otherwise.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/CpuSet.h"
#include "engine/cog/WorkerPool.h"
#include "tests/common/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Opening an output stream does not create directories, so the parents are made first. The stream
// is a temporary that closes at the end of its statement, so the text is in the file before the
// code under test reads it.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

struct QuotaCase {
    const char* what;
    const char* mountinfo;
    const char* cgroup;
    std::vector<std::pair<const char*, const char*>> files;  // under the tree's root
    // Expected result of QuotaCores, where 0 stands for no limit found rather than no cores.
    unsigned cores;
};

TEST(CpuSetTest, QuotaIsTheTightestLimitOfTheGroupAndItsParents) {
    const char* v2Mount = "30 1 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
    const char* v1Mount =
        "31 1 0:27 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
        "32 1 0:28 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n";
    // The expected count is quota divided by period, rounded up: 150000 / 100000 is 1.5 and gives
    // 2, 250000 / 100000 is 2.5 and gives 3. With 8 cores on the group and 3 on its parent, the
    // smaller wins. The kernel writes a space in a mount point as \040, so that case's files lie
    // under "cg two".
    const std::vector<QuotaCase> cases = {
        {"no cgroup files", "", "", {}, 0},
        {"v2, no limit", v2Mount, "0::/a/b\n", {{"sys/fs/cgroup/a/b/cpu.max", "max 100000\n"}}, 0},
        {"v2, a core and a half rounds up",
         v2Mount,
         "0::/a/b\n",
         {{"sys/fs/cgroup/a/b/cpu.max", "150000 100000\n"}},
         2},
        {"v2, the parent is tighter",
         v2Mount,
         "0::/a/b\n",
         {{"sys/fs/cgroup/a/b/cpu.max", "800000 100000\n"},
          {"sys/fs/cgroup/a/cpu.max", "300000 100000\n"}},
         3},
        {"v2, a container sees its own group at the mount's root",
         "30 1 0:26 /docker/x /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
         "0::/docker/x\n",
         {{"sys/fs/cgroup/cpu.max", "200000 100000\n"}},
         2},
        {"v2, a mount point with a space",
         "30 1 0:26 / /cg\\040two rw - cgroup2 cgroup2 rw\n",
         "0::/g\n",
         {{"cg two/g/cpu.max", "100000 100000\n"}},
         1},
        {"v1, quota and period",
         v1Mount,
         "5:memory:/g\n4:cpu,cpuacct:/g\n",
         {{"sys/fs/cgroup/cpu,cpuacct/g/cpu.cfs_quota_us", "250000\n"},
          {"sys/fs/cgroup/cpu,cpuacct/g/cpu.cfs_period_us", "100000\n"}},
         3},
        {"v1, no quota",
         v1Mount,
         "4:cpu,cpuacct:/g\n",
         {{"sys/fs/cgroup/cpu,cpuacct/g/cpu.cfs_quota_us", "-1\n"},
          {"sys/fs/cgroup/cpu,cpuacct/g/cpu.cfs_period_us", "100000\n"}},
         0},
        {"malformed cpu.max", v2Mount, "0::/g\n", {{"sys/fs/cgroup/g/cpu.max", "lots\n"}}, 0},
    };
    for (const QuotaCase& c : cases) {
        // A fresh tree for each case, so that no limit file of an earlier case is found by a later
        // one.
        sdts_test::TempDir tree;
        writeFile(tree / "proc/self/mountinfo", c.mountinfo);
        writeFile(tree / "proc/self/cgroup", c.cgroup);
        for (const auto& [path, text] : c.files)
            writeFile(tree.path() / path, text);
        EXPECT_EQ(base::QuotaCores(tree.path().string()), c.cores) << c.what;
    }
}

// Narrows the calling thread's affinity to its first CPU while alive.
class OneCpu {
public:
    OneCpu() {
        // Process id 0 means the calling thread, here and in the calls that set the mask.
        saved_ok_ = sched_getaffinity(0, sizeof saved_, &saved_) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        // True only when the old mask was read and the new one set. The destructor relies on this,
        // so it never installs a mask that was not read.
        narrowed_ = saved_ok_ && sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCpu() {
        if (narrowed_) sched_setaffinity(0, sizeof saved_, &saved_);
    }
    bool narrowed() const { return narrowed_; }

private:
    cpu_set_t saved_;
    bool saved_ok_ = false;
    bool narrowed_ = false;
};

TEST(CpuSetTest, ThePoolFollowsTheAffinityMaskUnlessTheEnvironmentSaysOtherwise) {
    const char* before = std::getenv("SDTS_IMPORT_THREADS");
    // Copied because the pointer from getenv may no longer be valid once the variable is changed
    // or removed.
    const std::string kept = before ? before : "";
    ::unsetenv("SDTS_IMPORT_THREADS");
    {
        // The inner scope ends the narrowing before the checks further down, which need the full
        // mask again.
        OneCpu one;
        ASSERT_TRUE(one.narrowed());
        EXPECT_EQ(base::UsableCores(), 1u);
        EXPECT_EQ(engine::WorkerPool::configuredThreads(), 1u);
        ::setenv("SDTS_IMPORT_THREADS", "3", 1);
        // Three threads on a single usable CPU: the variable is taken as it stands and not capped
        // by the mask.
        EXPECT_EQ(engine::WorkerPool::configuredThreads(), 3u);
    }
    if (before) {
        ::setenv("SDTS_IMPORT_THREADS", kept.c_str(), 1);
    } else {
        ::unsetenv("SDTS_IMPORT_THREADS");
    }
    const unsigned quota = base::QuotaCores();
    const unsigned all = base::UsableCores();
    EXPECT_GE(all, 1u);
    // A quota of 0 sets no upper bound, so comparing against it would fail on every machine
    // without a limit.
    if (quota != 0) {
        EXPECT_LE(all, quota);
    }
}

}  // namespace
