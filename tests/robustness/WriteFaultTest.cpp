// Faults while writing: the destination's file system fills up partway. Each import runs in a
// child process whose file size limit (RLIMIT_FSIZE) stops every file at a chosen size; with
// SIGXFSZ ignored a write past it fails with EFBIG, as on a full disk, instead of ending the
// process. The import must then fail with one of the host's exception types and leave
// nothing; with room enough it succeeds.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "host/MapSystem.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/robustness/RobustnessSupport.h"

using namespace robustness;

namespace {

class WriteFaults : public plugin_test::ImportTest {
protected:
    // Imports in a child whose files may not grow beyond `limit` bytes.
    Outcome importWithFileLimit(const std::string& source, bool reproject, rlim_t limit) {
        const std::string destName = dest();
        const ChildResult child = runInChild(
            [limit] {
                setLimit(RLIMIT_FSIZE, limit);
                std::signal(SIGXFSZ, SIG_IGN);
            },
            [&] {
                MapSystem wgs84 = MakeMapSystem("EPSG:4326");
                ZlImportSDTS import;
                if (reproject) {
                    import.coorSys = wgs84.coorSys.get();
                    import.reproject = true;
                }
                const Outcome outcome = importAsHost(import, source, destName);
                return outcome.kind + "\n" + outcome.message;
            });
        EXPECT_TRUE(child.exited && child.status == 0)
            << "the child ended by signal or status " << child.status;
        const size_t newline = child.report.find('\n');
        if (newline == std::string::npos) return {"untyped", "no report from the child"};
        return {child.report.substr(0, newline), child.report.substr(newline + 1)};
    }
};

TEST_F(WriteFaults, FullFileSystemFailsTypedAndLeavesNothing) {
    // Wider than the pyramid threshold: the store, its pyramid and, on the other path, the
    // reprojected grid are all written.
    const std::string source = writeTransfer(450, 420);
    for (const bool reproject : {false, true}) {
        SCOPED_TRACE(reproject ? "reprojection" : "store and pyramid");
        const Outcome unlimited = importWithFileLimit(source, reproject, RLIM_INFINITY);
        ASSERT_EQ(unlimited.kind, "ok") << unlimited.text();
        const uintmax_t size = fs::file_size(dest());
        fs::remove(dest());

        // Every limit below the finished layer's size stops some write of the import: from
        // the first bytes of the store to the last of the pyramid or the reprojected grid.
        const std::vector<rlim_t> limits = {0,        1,        4096,         size / 8,
                                            size / 4, size / 2, size * 3 / 4, size - 1};
        for (const rlim_t limit : limits) {
            SCOPED_TRACE("files limited to " + std::to_string(limit) + " of " +
                         std::to_string(size) + " bytes");
            const Outcome outcome = importWithFileLimit(source, reproject, limit);
            EXPECT_TRUE(outcome.failed() && outcome.typed() && outcome.kind != "sio_Exception")
                << outcome.text();
            EXPECT_TRUE(destFiles().empty()) << "left behind after " << outcome.text();
            fs::remove_all(tmp / "out");
        }
        // With room for the layer (and for whatever it writes on the way) it succeeds.
        const Outcome roomy = importWithFileLimit(source, reproject, size * 4);
        EXPECT_EQ(roomy.kind, "ok") << roomy.text();
        EXPECT_EQ(destFiles(), std::set<std::string>{"out.tif"});
        fs::remove_all(tmp / "out");
    }
}

}  // namespace
