// The import object's own state: construction, stop flag, release, export.
#include <gtest/gtest.h>

#include "plugin/ZlImportSDTS.h"

using VISTREL::Solvers::ZlImportSDTS;

// Exercises the import object without importing anything: each test makes a fresh object on the
// stack and calls it directly, so no test depends on state left by another.
TEST(ImportObject, NewObjectReportsItsStartingState) {
    ZlImportSDTS import;
    EXPECT_EQ(import.GetProgress(), 0.0);
    EXPECT_EQ(import.GetTaskDescription(), "SDTS DEM data importing...");
    EXPECT_FALSE(import.GetTerminate());
    EXPECT_EQ(import.coorSys, nullptr);
    EXPECT_EQ(import.projection, nullptr);
    EXPECT_FALSE(import.reproject);
}

TEST(ImportObject, ExportIsNeverDone) {
    ZlImportSDTS import;
    EXPECT_FALSE(import.ExportData("", ""));
    EXPECT_FALSE(import.ExportData("/data/1234CEL0.DDF", "/data/out.tif"));
}

TEST(ImportObject, StopFlagStaysSetForTheObjectsLife) {
    ZlImportSDTS import;
    EXPECT_TRUE(import.TerminateCalculation());
    EXPECT_TRUE(import.GetTerminate());
    EXPECT_TRUE(import.GetTerminate());
}

TEST(ImportObject, ReleaseTwiceDoesNothingTheSecondTime) {
    ZlImportSDTS import;
    import.Release();
    import.Release();
    // What is left answers without touching freed cells.
    EXPECT_EQ(import.GetProgress(), 0.0);
    // The empty text tells a released object from a new one, which still answers with the
    // importing text; progress and the stop flag read the same in both states.
    EXPECT_EQ(import.GetTaskDescription(), "");
    EXPECT_FALSE(import.GetTerminate());
}
