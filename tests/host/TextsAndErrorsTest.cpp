// The localization table, the exception types and the shared task text.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/BaseException.h"
#include "base/ProcessTerminatedException.h"
#include "base/TaskText.h"
#include "base/ZlCreateFileException.h"
#include "base/ZlFileNotFoundException.h"
#include "base/ZlIncorrectCoorSysException.h"
#include "base/ZlIncorrectFileFormatException.h"
#include "base/ZlNotEnoughFreeDiskSpaceException.h"
#include "base/ZlOpenFileException.h"
#include "base/ZlReprojectionImpossibleException.h"
#include "base/ZlWriteFileException.h"
#include "host/LocalizationManager.h"

namespace {

// Looking up a key with no entry returns the key itself, so a missing text shows up as its
// identifier and does not fail the call.
TEST(LocalizationTest, ServesThePluginTableAndUnknownKeysAsThemselves) {
    const std::pair<const char*, const char*> table[] = {
        {"SDTS_DEM_Grid", "SDTS DEM Grid (*.ddf)"},
        {"caption", "Grd Import"},
        {"description", "Importing Grid SDTS DEM files"},
        {"hint", "Grd Import"},
        {"not_enough_space",
         "There is not enough space on the disk to allocate file of this size."},
        {"taskDescription_reprojection", "Reprojecting Data..."},
        {"taskdescription", "SDTS DEM data importing..."},
    };
    LocalizationManager& texts = LocalizationManager::Instance();
    EXPECT_EQ(&texts, &LocalizationManager::Instance());
    for (const auto& [key, text] : table)
        EXPECT_EQ(texts.GetResourceString(key), text) << key;
    // This key differs from the table's "taskdescription" only in the case of two letters, so
    // getting it back unchanged shows that lookup is case-sensitive.
    EXPECT_EQ(texts.GetResourceString("TaskDescription"), "TaskDescription");
    EXPECT_EQ(texts.GetResourceString(""), "");
}

TEST(ExceptionTest, EveryTypeIsABaseExceptionWithAnActionableText) {
    // Holding each exception as an exception_ptr lets unrelated constructors share one array
    // without slicing, because rethrowing restores the full type. The mentions are fragments of
    // the text, so the wording around them may change. They also fix derived values: 1000 bytes
    // free against 2690 required must report the missing 1690, and a wide path with U+00FC must
    // appear as the UTF-8 bytes C3 BC.
    struct Case {
        std::exception_ptr error;
        const char* type;
        std::vector<std::string> mentions;
    } cases[] = {
        {std::make_exception_ptr(ProcessTerminatedException()),
         "ProcessTerminatedException",
         {"stopped"}},
        {std::make_exception_ptr(ZlFileNotFoundException("/data/8821CEL0.DDF")),
         "ZlFileNotFoundException",
         {"not found", "/data/8821CEL0.DDF"}},
        {std::make_exception_ptr(ZlFileNotFoundException(L"/data/\u00FC.ddf")),
         "ZlFileNotFoundException",
         {"/data/\xC3\xBC.ddf"}},
        {std::make_exception_ptr(ZlOpenFileException("/data/x.ddf")),
         "ZlOpenFileException",
         {"open", "/data/x.ddf"}},
        {std::make_exception_ptr(ZlIncorrectFileFormatException()),
         "ZlIncorrectFileFormatException",
         {"Incorrect file format"}},
        {std::make_exception_ptr(ZlIncorrectFileFormatException("Cann't import file")),
         "ZlIncorrectFileFormatException",
         {"Cann't import file"}},
        {std::make_exception_ptr(ZlReprojectionImpossibleException("Importing error")),
         "ZlReprojectionImpossibleException",
         {"Importing error"}},
        {std::make_exception_ptr(ZlCreateFileException("/out/dem.tif")),
         "ZlCreateFileException",
         {"create", "/out/dem.tif"}},
        {std::make_exception_ptr(ZlNotEnoughFreeDiskSpaceException(1000, 2690)),
         "ZlNotEnoughFreeDiskSpaceException",
         {"1000 bytes free", "2690 bytes required", "1690"}},
        {std::make_exception_ptr(ZlWriteFileException("/out/dem.tif", "No space left")),
         "ZlWriteFileException",
         {"/out/dem.tif", "No space left"}},
        {std::make_exception_ptr(ZlIncorrectCoorSysException("EPSG:0", "crs not found")),
         "ZlIncorrectCoorSysException",
         {"EPSG:0", "crs not found"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        try {
            // Catching the rethrown object by reference to the base is what proves the
            // inheritance. A type outside the hierarchy lands in the catch-all below and is
            // reported as a failure, and the loop goes on with the next case.
            std::rethrow_exception(c.error);
        } catch (const BaseException& e) {
            EXPECT_STREQ(e.typeName(), c.type);
            EXPECT_EQ(e.message(), e.what());
            for (const std::string& part : c.mentions) {
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
            }
        } catch (...) {
            ADD_FAILURE() << "not a BaseException";
        }
    }
}

TEST(ExceptionTest, ArgumentsStayReadable) {
    const ZlNotEnoughFreeDiskSpaceException space(10, 5001024);
    EXPECT_EQ(space.freeBytes(), 10u);
    EXPECT_EQ(space.requiredBytes(), 5001024u);
    EXPECT_EQ(ZlFileNotFoundException("/a b/c.ddf").path(), "/a b/c.ddf");
    EXPECT_EQ(ZlCreateFileException(L"/out/x.tif", "EACCES").detail(), "EACCES");
    // hasMessage() tells whether the thrower supplied a text, not whether what() has one: the
    // default-constructed exception still says "Incorrect file format" in the table above.
    EXPECT_FALSE(ZlIncorrectFileFormatException().hasMessage());
    EXPECT_TRUE(ZlIncorrectFileFormatException("Importing error").hasMessage());
}

TEST(ExceptionTest, InnerExceptionIsKeptAndDescribed) {
    const ZlReprojectionImpossibleException outer(
        "Importing error",
        std::make_exception_ptr(ZlReprojectionImpossibleException("Importing error")));
    // what() stays limited to the outer text even when there is a cause. Only fullMessage()
    // appends the inner one, in parentheses.
    EXPECT_STREQ(outer.what(), "Importing error");
    EXPECT_EQ(outer.fullMessage(), "Importing error (caused by: Importing error)");
    ASSERT_TRUE(outer.inner());
    EXPECT_THROW(std::rethrow_exception(outer.inner()), ZlReprojectionImpossibleException);

    // The cause need not belong to this hierarchy: for a standard exception the description takes
    // its what() text, here "bad clause".
    const ZlReprojectionImpossibleException fromStd(
        "Importing error", std::make_exception_ptr(std::runtime_error("bad clause")));
    EXPECT_EQ(fromStd.fullMessage(), "Importing error (caused by: bad clause)");
    EXPECT_FALSE(ZlReprojectionImpossibleException("Importing error").inner());
}

TEST(TaskTextTest, ReadersSeeWholeTextsWhileAnotherThreadReplacesThem) {
    // The two texts differ in length as well as in letters, so a half-replaced text, such as 1000
    // characters of "b" or a mix of both letters, equals neither and counts as torn.
    const std::string a(1000, 'a'), b(3000, 'b');
    base::TaskText text(a);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            text.set(i % 2 ? a : b);
        done = true;
    });
    int torn = 0;
    while (!done) {
        // One local result serves both comparisons. Calling get() twice could see "b" in the first
        // and "a" in the second, and count a tear that never happened.
        const std::string seen = text.get();
        if (seen != a && seen != b) ++torn;
    }
    // The writer uses locals of this test by reference, so it has to end before they go out of
    // scope. Destroying a thread that is still joinable would also terminate the program.
    writer.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace
