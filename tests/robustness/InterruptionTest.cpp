// Stopping an import at every stage leaves nothing behind: no store, no reprojected file, no
// temporary file. Before the first block and between blocks is covered by the import object's
// own tests (PipelineTest.StopBeforeTheFirstBlockCopiesNoRowAndDeletesTheStore and
// PipelineTest.StopBetweenBlocksEndsAtTheNextBlock); here the stop comes during the overview
// pyramid and during the reprojection, set from the host's progress reports midway.
#include <gtest/gtest.h>

#include "host/MapSystem.h"
#include "host/base/ZlTestSeams.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/robustness/RobustnessSupport.h"

using namespace robustness;

namespace {

class Interruption : public plugin_test::ImportTest {};

TEST_F(Interruption, DuringThePyramidOrTheReprojectionEndsAsDocumentedAndLeavesNothing) {
    const struct {
        const char* stage;
        bool reproject;
        double stopAt;  // the first progress fraction at or above it sets the stop flag
        const char* expectedKind;
        const char* expectedMessage;
    } cases[] = {
        // The pyramid builder stops; the import sees the flag after it.
        {"pyramid, first report", false, 0.0, "ProcessTerminatedException", nullptr},
        {"pyramid, midway", false, 0.5, "ProcessTerminatedException", nullptr},
        // The reprojection tool stops and gives no layer.
        {"reprojection, first report", true, 0.0, "ZlReprojectionImpossibleException",
         "Importing error"},
        {"reprojection, midway", true, 0.5, "ZlReprojectionImpossibleException", "Importing error"},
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
        double stoppedAt = -1.0;  // the fraction reported when the flag was set
        ZlTestSeams::SetProgressObserver([&](double fraction) {
            if (stoppedAt < 0.0 && fraction >= c.stopAt) {
                stoppedAt = fraction;
                import.TerminateCalculation();
            }
        });
        const Outcome outcome = importAsHost(import, source, dest());
        ZlTestSeams::SetProgressObserver(nullptr);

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
