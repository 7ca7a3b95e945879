// Stopping an import at every stage leaves nothing behind: no store, no reprojected file, no
// temporary file. Before the first block and between blocks is covered by the import object's
// own tests (PipelineTest.StopBeforeTheFirstBlockCopiesNoRowAndDeletesTheStore and
// PipelineTest.StopBetweenBlocksEndsAtTheNextBlock); here the stop comes during the overview
// pyramid's file and during the reprojection, set from the file system as the stage makes or
// writes its file (the import's own stop flag is its own: a stop between the pyramid's levels or
// the reprojection's bands is the tests of those services', PyramidTest and ReprojectTest).
#include <gtest/gtest.h>

#include "host/MapSystem.h"
#include "tests/common/HostProbes.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/robustness/RobustnessSupport.h"

using namespace robustness;

namespace {

class Interruption : public plugin_test::ImportTest {};

TEST_F(Interruption, DuringThePyramidOrTheReprojectionEndsAsDocumentedAndLeavesNothing) {
    // What the file system sees of the stage when the stop is set.
    enum class Event { FirstWrite, SecondWrite, ResultMade };
    const struct {
        const char* stage;
        bool reproject;
        Event event;
        double stopAt;  // the import's progress fraction at the event is at least this
        const char* expectedKind;
        const char* expectedMessage;
    } cases[] = {
        // The store's file stops as it is written; the import sees the flag after it.
        {"pyramid, the file's head", false, Event::FirstWrite, 0.0, "ProcessTerminatedException",
         nullptr},
        {"pyramid, the file's tiles", false, Event::SecondWrite, 0.0, "ProcessTerminatedException",
         nullptr},
        // The reprojection tool stops and gives no layer.
        {"reprojection, its file made", true, Event::ResultMade, 0.0,
         "ZlReprojectionImpossibleException", "Importing error"},
        {"reprojection, its file written", true, Event::FirstWrite, 0.5,
         "ZlReprojectionImpossibleException", "Importing error"},
    };
    // Wider than the pyramid threshold.
    const std::string source = writeTransfer(450, 420);
    MapSystem wgs84 = MakeMapSystem("EPSG:4326");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        ZlImportSDTS import;
        if (c.reproject) {
            import.coorSys = wgs84.coorSys.get();
            import.reproject = true;
        }
        double stoppedAt = -1.0;  // the progress fraction when the flag was set
        const auto stop = [&] {
            if (stoppedAt >= 0.0) return;
            stoppedAt = import.GetProgress() / 100.0;
            import.TerminateCalculation();
        };
        int writes = 0;
        Outcome outcome;
        {
            sdts_test::TestFileSystem fileSystem;
            fileSystem.beforeWrite = [&](size_t) {
                ++writes;
                if ((c.event == Event::FirstWrite && writes == 1) ||
                    (c.event == Event::SecondWrite && writes == 2)) {
                    stop();
                }
            };
            fileSystem.beforeUniqueFile = [&](const std::string& name) {
                if (c.event == Event::ResultMade && name.rfind("zlr", 0) == 0) stop();
            };
            outcome = importAsHost(import, source, dest());
        }

        EXPECT_EQ(outcome.kind, c.expectedKind) << outcome.text();
        if (c.expectedMessage) {
            EXPECT_EQ(outcome.message, c.expectedMessage);
        }
        EXPECT_GE(stoppedAt, c.stopAt) << "the stage reported its progress";
        EXPECT_LT(stoppedAt, 1.0) << "stopped before the stage's end";
        EXPECT_TRUE(destFiles().empty()) << "no store, glt or zlr file is left";
    }
}

}  // namespace
