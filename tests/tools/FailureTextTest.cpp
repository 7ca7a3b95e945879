// Failures in plain words: what the host's and the transfer reader's exceptions become on the
// error line, and what is kept apart for --verbose.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "base/ZlFileNotFoundException.h"
#include "base/ZlIncorrectFileFormatException.h"
#include "base/ZlNotEnoughFreeDiskSpaceException.h"
#include "base/ZlReprojectionImpossibleException.h"
#include "base/ZlWriteFileException.h"
#include "iso8211/sio_Exception.h"
#include "sdts/ModuleError.h"
#include "tools/commands/ImportJob.h"
#include "tools/display/FailureText.h"

namespace {
const std::string kMemory =
    "not enough memory (the system refused an allocation; see ulimit -v and the memory free)";
}  // namespace

TEST(FailureText, PlainWordsAndTheDetailApart) {
    const std::string chain =
        "building the pyramid: _tiffWriteProc:No space left on device; TIFFAppendToStrip:Write "
        "error at scanline 0; TIFFFillTile:Read error at row 768";
    const auto inner = std::make_exception_ptr(
        sio_Exception(sio_Exception::read_error, "row 280 of 471 ends early"));
    // Columns: the failure; its plain words; whether they start with the file; whether the
    // failure carries its cause; whether it concerns the transfer read, or the output; a text
    // the detail keeps besides the exception's type ("" for none).
    struct Case {
        std::exception_ptr failure;
        std::string plain;
        bool namesFile;
        bool hasCause;
        bool source;
        bool output;
        std::string detailKeeps;
    } cases[] = {
        {std::make_exception_ptr(ZlWriteFileException("out.tif", chain)),
         "out.tif: cannot write the file: no space left on device", true, false, false, true,
         "TIFFAppendToStrip"},
        {std::make_exception_ptr(ZlWriteFileException("out.tif", "_tiffWriteProc:File too large")),
         "out.tif: cannot write the file: file too large (past the file size limit, see ulimit -f)",
         true, false, false, true, ""},
        {std::make_exception_ptr(ZlFileNotFoundException("a/8821CEL0.DDF")),
         "a/8821CEL0.DDF: no such file or directory", true, false, true, false, ""},
        {std::make_exception_ptr(ZlNotEnoughFreeDiskSpaceException(1 << 20, 5 << 20)),
         "not enough free space: it needs up to 5 MiB, 1 MiB are free", false, false, false, true,
         ""},
        {std::make_exception_ptr(ZlIncorrectFileFormatException("Importing error")),
         "the import failed", false, false, true, false, ""},
        {std::make_exception_ptr(ZlReprojectionImpossibleException("Importing error", inner)),
         "the grid cannot be brought into the target coordinate system: row 280 of 471 ends early",
         false, true, false, false, ""},
        {std::make_exception_ptr(sio_Exception(sio_Exception::cannot_open, "Couldn't open file ")),
         "a module file cannot be opened", false, false, true, false, ""},
        // The reprojection's own reason follows once, not the same words twice.
        {std::make_exception_ptr(ZlReprojectionImpossibleException(
             "Importing error", std::make_exception_ptr(ZlReprojectionImpossibleException(
                                    "PROJ knows no operation from A to B")))),
         "the grid cannot be brought into the target coordinate system: PROJ knows no operation "
         "from A to B",
         false, true, false, false, "PROJ knows no operation from A to B"},
        // An allocation the system refused, never "std::bad_alloc".
        {std::make_exception_ptr(ZlIncorrectFileFormatException(
             "Importing error", std::make_exception_ptr(std::bad_alloc()))),
         kMemory, false, true, true, false, "std::bad_alloc"},
        // The reader names the module at fault: its words say what is wrong in it.
        {std::make_exception_ptr(sdts::ModuleError(sio_Exception::not_found,
                                                   "Field External Spatial Reference is not found "
                                                   "in the file ",
                                                   "record 1 claims 281 bytes from byte 233, past "
                                                   "the end of the file at byte 300",
                                                   "8821XREF.DDF")),
         "record 1 claims 281 bytes from byte 233, past the end of the file at byte 300", false,
         false, true, false, "External Spatial Reference"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const FailureText text = DescribeFailure(c.failure);
        EXPECT_EQ(text.plain, c.plain);
        EXPECT_EQ(text.namesFile, c.namesFile);
        EXPECT_EQ(text.hasCause, c.hasCause);
        EXPECT_EQ(IsSourceFailure(c.failure), c.source);
        EXPECT_EQ(IsOutputFailure(c.failure), c.output);
        EXPECT_EQ(text.plain.find("Exception"), std::string::npos) << text.plain;
        EXPECT_NE(text.detail.find("Exception"), std::string::npos) << text.detail;
        EXPECT_NE(text.detail.find(c.detailKeeps), std::string::npos) << text.detail;
    }
    EXPECT_EQ(SystemReasonIn("nothing the system said"), "");

    // The program's line names the file: the module at fault in the transfer's directory, the
    // transfer for a failure of memory.
    const auto memory = std::make_exception_ptr(ZlIncorrectFileFormatException(
        "Importing error", std::make_exception_ptr(std::bad_alloc())));
    EXPECT_EQ(DescribeReadFailure(memory, "in/8821CEL0.DDF", "in/8821CEL0.DDF", "o.tif").what(),
              "in/8821CEL0.DDF: " + kMemory);
    const auto xref = std::make_exception_ptr(
        sdts::ModuleError(sio_Exception::not_found,
                          "Field External Spatial Reference is not "
                          "found in the file ",
                          "holds no field External Spatial Reference", "8821XREF.DDF"));
    EXPECT_EQ(DescribeReadFailure(xref, "in/8821CEL0.DDF", "in/8821CEL0.DDF", "o.tif").what(),
              std::string("in/8821XREF.DDF: holds no field External Spatial Reference"));
    EXPECT_EQ(DescribeFailure(xref).moduleFile, "8821XREF.DDF");
}
