// Path splitting, the path-and-base and the file-system form of wide names.
#include <gtest/gtest.h>

#include <string>

#include "sdts/SDTSModule.h"
#include "sdts/SplitPath.h"

namespace {

// One path with the four parts expected from SplitPath and the prefix expected from
// FormPathAndBase.
struct SplitCase {
    const wchar_t* path;
    const wchar_t* drive;
    const wchar_t* dir;
    const wchar_t* fname;
    const wchar_t* ext;
    const wchar_t* pathAndBase;  // null: no prefix can be formed
};

// The base is the file name less its last four characters: "1234CEL0" leaves "1234", "CEL0" leaves
// nothing but is still valid, and "ABC" or "a.b" is too short. A drive must be a letter, so "1:"
// stays in the directory, and a dot in a directory name starts no extension.
const SplitCase kSplitCases[] = {
    {L"C:\\dem\\1234CEL0.DDF", L"C:", L"\\dem\\", L"1234CEL0", L".DDF", L"C:\\dem\\1234"},
    {L"C:\\dem\\1234LDEF.DDF", L"C:", L"\\dem\\", L"1234LDEF", L".DDF", L"C:\\dem\\1234"},
    {L"C:\\dem\\1234DDOM.DDF", L"C:", L"\\dem\\", L"1234DDOM", L".DDF", L"C:\\dem\\1234"},
    {L"/data/dem/1234CEL0.DDF", L"", L"/data/dem/", L"1234CEL0", L".DDF", L"/data/dem/1234"},
    {L"d:/dem\\mixed/8821ddsh.ddf", L"d:", L"/dem\\mixed/", L"8821ddsh", L".ddf",
     L"d:/dem\\mixed/8821"},
    {L"C:1234CEL0.DDF", L"C:", L"", L"1234CEL0", L".DDF", L"C:1234"},
    {L"1234CEL0.DDF", L"", L"", L"1234CEL0", L".DDF", L"1234"},
    {L"/data/dem.v2/1234CEL0", L"", L"/data/dem.v2/", L"1234CEL0", L"", L"/data/dem.v2/1234"},
    {L"/data/a.b.DDF", L"", L"/data/", L"a.b", L".DDF", nullptr},
    {L"/data/x.y.CEL0.DDF", L"", L"/data/", L"x.y.CEL0", L".DDF", L"/data/x.y."},
    {L"/data/CEL0.DDF", L"", L"/data/", L"CEL0", L".DDF", L"/data/"},
    {L"1:\\dem\\1234CEL0.DDF", L"", L"1:\\dem\\", L"1234CEL0", L".DDF", L"1:\\dem\\1234"},
    {L"/data/ABC.DDF", L"", L"/data/", L"ABC", L".DDF", nullptr},
    {L"/data/dem/", L"", L"/data/dem/", L"", L"", nullptr},
    {L"", L"", L"", L"", L"", nullptr},
};

}  // namespace

TEST(SplitPath, TableOfPaths) {
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        const SplitPathParts parts = SplitPath(c.path);
        EXPECT_EQ(parts.drive, c.drive);
        EXPECT_EQ(parts.dir, c.dir);
        EXPECT_EQ(parts.fname, c.fname);
        EXPECT_EQ(parts.ext, c.ext);
        // Nothing may be lost or added in splitting: the parts joined in this order give the path
        // again.
        EXPECT_EQ(parts.drive + parts.dir + parts.fname + parts.ext, c.path);

        // Filled beforehand to show that a failed call clears the output instead of leaving the
        // old value.
        std::wstring pathAndBase = L"stale";
        EXPECT_EQ(sdts::FormPathAndBase(c.path, pathAndBase), c.pathAndBase != nullptr);
        EXPECT_EQ(pathAndBase, c.pathAndBase ? c.pathAndBase : L"");
    }
}

TEST(SplitPath, WideNamesBecomeUtf8) {
    EXPECT_EQ(sdts::ToFileSystemName(L"/d\u00e9m/\u6570/TEST"), "/d\xC3\xA9m/\xE6\x95\xB0/TEST");
    // The code point goes into a single wchar_t, which needs one of 32 bits, and comes out as four
    // bytes.
    EXPECT_EQ(sdts::ToFileSystemName(std::wstring(1, static_cast<wchar_t>(0x1F600))),
              "\xF0\x9F\x98\x80");
    // Code points UTF-8 cannot carry become the replacement character.
    EXPECT_EQ(sdts::ToFileSystemName(std::wstring(1, static_cast<wchar_t>(0xD800))),
              "\xEF\xBF\xBD");
    // One past U+10FFFF, the last code point there is; the case above is a surrogate.
    EXPECT_EQ(sdts::ToFileSystemName(std::wstring(1, static_cast<wchar_t>(0x110000))),
              "\xEF\xBF\xBD");
}
