// System utilities: size forecast, free space, text conversions and temporary files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cpl_string.h>
#include <gdal.h>
#include <sys/statvfs.h>

#include "host/ZlSystem.h"
#include "tests/common/HostProbes.h"
#include "tests/common/TempDir.h"
#include "tests/host/HostTestSupport.h"

using namespace host_test;
namespace fs = std::filesystem;

namespace {

// Fixture for the tests that touch the disk. GoogleTest builds a new fixture object for each test,
// so `dir` is a separate directory every time and file names such as "u.tif" cannot clash between
// tests.
class SystemTest : public ::testing::Test {
protected:
    sdts_test::TempDir dir;
};

// Size of the uncompressed GeoTIFF GDAL writes with the store's tiling and georeferencing.
uint64_t uncompressedSize(const fs::path& path, int width, int height) {
    // The driver has to be registered before GDALGetDriverByName can find "GTiff" below.
    GDALRegister_GTiff();
    // TIFF tile sides must be multiples of 16, so the side is capped at 128 and then rounded up: a
    // width of 1 gives 16, 100 gives 112, and 128 or more gives 128.
    const int tileW = (std::min(width, 128) + 15) / 16 * 16;
    const int tileH = (std::min(height, 128) + 15) / 16 * 16;
    char** options = nullptr;
    // CSLSetNameValue may reallocate the list, so its result has to be assigned back each time;
    // starting from null creates the list.
    options = CSLSetNameValue(options, "TILED", "YES");
    options = CSLSetNameValue(options, "BLOCKXSIZE", std::to_string(tileW).c_str());
    options = CSLSetNameValue(options, "BLOCKYSIZE", std::to_string(tileH).c_str());
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.string().c_str(), width, height,
                                 1, GDT_Float32, options);
    CSLDestroy(options);
    // North-up georeferencing: 30-unit pixels with the top left corner at (450000, 4500000). The
    // row step is negative because rows run southwards.
    double gt[6] = {450000, 30, 0, 4500000, 0, -30};
    GDALSetGeoTransform(ds, gt);
    OGRSpatialReference srs = epsg(26712);
    GDALSetSpatialRef(ds, OGRSpatialReference::ToHandle(&srs));
    GDALSetRasterNoDataValue(GDALGetRasterBand(ds, 1), kNoData);
    GDALFillRaster(GDALGetRasterBand(ds, 1), 1.0, 0.0);
    // Closing flushes the pending blocks and the TIFF directory, so the file size is only
    // meaningful after this call.
    GDALClose(ds);
    return fs::file_size(path);
}

// Bounds the forecast from both sides: never below the real file, and at most 16 KiB above it. The
// sizes exercise tile padding. For example 129 x 1 needs two tiles of 128 x 16, which is 16384
// bytes for 129 samples, and 260 x 300 needs 3 x 3 tiles of 128 x 128, which is 589824 bytes
// before any header.
TEST_F(SystemTest, ForecastCoversAnUncompressedGeoTiffWithoutMuchToSpare) {
    const std::pair<int, int> sizes[] = {{1, 1}, {100, 50}, {129, 1}, {260, 300}, {1000, 700}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const uint64_t actual = uncompressedSize(dir / "u.tif", w, h);
        const uint64_t forecast = ZlSystem::ForecastSize(0x40203, w, h);
        EXPECT_GE(forecast, actual);
        EXPECT_LE(forecast, actual + 16 * 1024);
    }
    // A zero and a negative dimension must lead to the same forecast; the value itself is not
    // fixed here.
    EXPECT_EQ(ZlSystem::ForecastSize(0x40203, 0, 10), ZlSystem::ForecastSize(0x40203, 10, -1));
    // Classic TIFF offsets stop at 4 GiB; the forecast must not wrap around there.
    EXPECT_GT(ZlSystem::ForecastSize(0x40203, 100000, 100000), uint64_t{40000000000});
}

// The expected value uses f_bavail, the blocks open to unprivileged users, and not f_bfree, which
// also counts reserved blocks. f_frsize is the unit of that count.
TEST_F(SystemTest, FreeSpaceIsTheUsersShareOfTheVolume) {
    struct statvfs info {};
    ASSERT_EQ(statvfs(dir.path().c_str(), &info), 0);
    const uint64_t expected = uint64_t(info.f_bavail) * info.f_frsize;
    // The second place does not exist yet, but its directory does, which is the situation of an
    // output file about to be created.
    const fs::path places[] = {dir.path(), dir / "not-yet.tif"};
    for (const fs::path& place : places) {
        uint64_t freeBytes = 0;
        ASSERT_TRUE(ZlSystem::GetFreeDiskSpace(wide(place), freeBytes)) << place;
        // Other processes may write to the volume between the two measurements, hence a tolerance
        // of 256 MiB instead of equality.
        EXPECT_NEAR(double(freeBytes), double(expected), 256.0 * 1024 * 1024) << place;
    }
    // 77 is a marker: when the parent directory is missing the call must fail and leave the output
    // argument as it was.
    uint64_t untouched = 77;
    EXPECT_FALSE(ZlSystem::GetFreeDiskSpace(wide(dir / "no" / "dir" / "f.tif"), untouched));
    EXPECT_EQ(untouched, 77u);
}

TEST_F(SystemTest, FreeSpaceIsAskedOfTheFileSystemLayer) {
    uint64_t freeBytes = 0;
    {
        sdts_test::TestFileSystem fileSystem;
        fileSystem.freeBytes = 5001024;
        // The path does not exist on disk, so success with exactly 5001024 shows that the answer
        // came from the substitute.
        EXPECT_TRUE(ZlSystem::GetFreeDiskSpace(L"/nowhere/at/all", freeBytes));
        EXPECT_EQ(freeBytes, 5001024u);
        fileSystem.freeSpaceFails = true;
        EXPECT_FALSE(ZlSystem::GetFreeDiskSpace(wide(dir.path()), freeBytes));
    }
    // The substitute was last told to fail, so success here shows that the end of its scope
    // brought the real file system back.
    EXPECT_TRUE(ZlSystem::GetFreeDiskSpace(wide(dir.path()), freeBytes));
}

TEST(TextConversionTest, BytesAndWideConvertBothWaysWithoutLoss) {
    // Each byte that is not part of valid UTF-8 becomes U+DC00 + the byte, and back.
    struct Case {
        const char* label;
        // `bytes` and `wide` must convert into each other in both directions. Lone surrogates are
        // written as lists of wchar_t because a universal character name may not denote a
        // surrogate. U+1D11E as a single element needs a 32-bit wchar_t.
        std::string bytes;
        std::wstring wide;
    } cases[] = {
        {"ascii", "C:/dem/8821CEL0.DDF", L"C:/dem/8821CEL0.DDF"},
        {"two bytes", "Z\xC3\xBCrich", L"Z\u00FCrich"},
        {"three bytes", "\xE6\x97\xA5\xE6\x9C\xAC", L"\u65E5\u672C"},
        {"four bytes", "\xF0\x9D\x84\x9E", std::wstring(1, wchar_t(0x1D11E))},
        {"empty", "", L""},
        {"stray continuation", "a\x80z", {L'a', wchar_t(0xDC80), L'z'}},
        {"invalid lead", "\xFF\xFE/", {wchar_t(0xDCFF), wchar_t(0xDCFE), L'/'}},
        {"truncated", "ab\xC3", {L'a', L'b', wchar_t(0xDCC3)}},
        {"overlong slash", "\xC0\xAF", {wchar_t(0xDCC0), wchar_t(0xDCAF)}},
        {"surrogate", "\xED\xA0\x80", {wchar_t(0xDCED), wchar_t(0xDCA0), wchar_t(0xDC80)}},
        {"above U+10FFFF",
         "\xF4\x90\x80\x80",
         {wchar_t(0xDCF4), wchar_t(0xDC90), wchar_t(0xDC80), wchar_t(0xDC80)}},
        {"valid beside invalid", "\xC3\xA9\xE9", {wchar_t(0xE9), wchar_t(0xDCE9)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZlSystem::Utf8ToWide(c.bytes), c.wide) << c.label;
        EXPECT_EQ(ZlSystem::WideToUtf8(c.wide), c.bytes) << c.label;
    }
    // Every byte value, alone and after a lead byte, comes back as it was.
    for (int b = 0; b < 256; ++b) {
        // 0xE2 opens a three-byte sequence, so the two-byte string is incomplete whatever b is and
        // has to survive through the escape values. The count constructor keeps the NUL byte for b
        // = 0.
        for (const std::string& bytes : {std::string(1, char(b)), std::string("\xE2") + char(b)}) {
            EXPECT_EQ(ZlSystem::WideToUtf8(ZlSystem::Utf8ToWide(bytes)), bytes) << b;
        }
    }
    // Wide values no byte stands behind and UTF-8 cannot carry become U+FFFD.
    const std::wstring badWide = {L'a', wchar_t(0xD800), wchar_t(0xDC7F), wchar_t(0x110000), L'b'};
    // U+DC7F lies just below the escape range U+DC80 to U+DCFF, and 0x110000 is one past the last
    // code point. The literal is split before "b" because b is a hex digit and would otherwise be
    // read as part of \xBD.
    EXPECT_EQ(ZlSystem::WideToUtf8(badWide),
              "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
              "b");
}

// Follows made files from creation to deletion. The second call passes the directory with a
// trailing slash, which must lead to the same parent directory.
TEST_F(SystemTest, UniqueFilesAreDistinctEmptyAndCarryThePrefix) {
    const std::wstring first = ZlSystem::CreateUniqueFile(wide(dir.path()), L"glt");
    const std::wstring second = ZlSystem::CreateUniqueFile(wide(dir.path()) + L"/", L"glt");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    for (const std::wstring& made : {first, second}) {
        const fs::path path = ZlSystem::WideToUtf8(made);
        EXPECT_EQ(path.parent_path(), dir.path());
        EXPECT_EQ(path.filename().string().rfind("glt", 0), 0u);
        // Nine characters are the three of "glt" plus six unique ones.
        EXPECT_EQ(path.filename().string().size(), 9u);
        EXPECT_EQ(fs::file_size(path), 0u);
        EXPECT_TRUE(ZlSystem::FileExists(made));
        EXPECT_TRUE(ZlSystem::CanOpenForReading(made));
    }
    {
        // Made files get the user's usual mode, not mkstemps's private one.
        const mode_t old = ::umask(027);
        // The umask belongs to the whole process, so it is changed only around this one creation
        // and put back before anything is checked.
        const fs::path made =
            ZlSystem::WideToUtf8(ZlSystem::CreateUniqueFile(wide(dir.path()), L"m"));
        ::umask(old);
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        // 0666 without the bits of umask 027 is 0640; a file left as mkstemps makes it would show
        // 0600.
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    const fs::path suffixed =
        ZlSystem::WideToUtf8(ZlSystem::CreateUniqueFile(wide(dir.path()), L"zlr", L".tif"));
    EXPECT_EQ(suffixed.extension(), ".tif");
    // Failure is reported as an empty name, not as an exception.
    EXPECT_TRUE(ZlSystem::CreateUniqueFile(wide(dir / "missing"), L"glt").empty());

    EXPECT_TRUE(ZlSystem::DeleteFile(first));
    EXPECT_FALSE(ZlSystem::FileExists(first));
    EXPECT_FALSE(ZlSystem::CanOpenForReading(first));
    // Deleting is judged by the outcome: a file that is already absent counts as success, while an
    // empty name further down is refused.
    EXPECT_TRUE(ZlSystem::DeleteFile(first)) << "already gone";
    EXPECT_TRUE(ZlSystem::FileExists(wide(dir.path())));
    EXPECT_FALSE(ZlSystem::CanOpenForReading(wide(dir.path()))) << "a directory is no file";
    EXPECT_FALSE(ZlSystem::DeleteFile(L""));
}

}  // namespace
