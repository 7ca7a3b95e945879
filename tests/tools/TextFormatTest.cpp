// Texts of the tables: widths as a terminal shows UTF-8 names, padding and fitting by them.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tools/base/TextFormat.h"

TEST(TextFormat, DisplayWidthOfUtf8) {
    struct Case {
        const char* text;
        size_t width;
    } cases[] = {
        {"8821", 4},
        {"Mont\xC3\xA9z\xC3\xBCma", 9},   // Montézüma: two-byte letters
        {"e\xCC\x81", 1},                 // e and a combining acute accent
        {"\xE5\xB1\xB1\xE5\x9C\xB0", 4},  // two CJK ideographs
        {"\xF0\x9F\x97\xBB", 2},          // an emoji (mount Fuji)
        {"\xFF\xC3", 2},                  // bytes that are not UTF-8 count one each
        {"\xE0\x80\x80", 3},              // an overlong form is not UTF-8
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;

    EXPECT_EQ(PadToWidth("\xE5\xB1\xB1", 4), "\xE5\xB1\xB1  ");
    EXPECT_EQ(PadToWidth("abcdef", 4), "abcdef");
    EXPECT_EQ(FitToWidth("abcdef", 6), "abcdef");
    EXPECT_EQ(FitToWidth("abcdefg", 6), "abc...");
    // Cut at a character boundary, never inside a sequence.
    EXPECT_EQ(FitToWidth("\xE5\xB1\xB1\xE5\x9C\xB0\xE5\xB1\xB1", 6),
              "\xE5\xB1\xB1\xE5\x9C\xB0\xE5\xB1\xB1");
    EXPECT_EQ(FitToWidth("\xE5\xB1\xB1\xE5\x9C\xB0\xE5\xB1\xB1", 5), "\xE5\xB1\xB1...");
    EXPECT_EQ(FitToWidth("a\xE5\xB1\xB1\xE5\x9C\xB0\xE5\xB1\xB1", 5), "a...");
    // Escapes shown as they come are measured as shown.
    EXPECT_EQ(DisplayWidth(ShownText("a\x1b[2Jb")), 9);
    // Two sizes of one message never read alike.
    struct Apart {
        uint64_t a, b;
        const char* aText;
        const char* bText;
    } apart[] = {{5u << 20, 1u << 20, "5 MiB", "1 MiB"},
                 {320000, 300000, "0.31 MiB", "0.29 MiB"},
                 {300100, 300000, "300100 bytes", "300000 bytes"},
                 {300000, 300000, "0.3 MiB", "0.3 MiB"}};
    for (const Apart& c : apart) {
        std::string a;
        std::string b;
        FormatMebibytesApart(c.a, c.b, a, b);
        EXPECT_EQ(a, c.aText);
        EXPECT_EQ(b, c.bText);
    }
    EXPECT_EQ(SystemErrorText(EACCES), "permission denied");
    EXPECT_EQ(SystemErrorText(EIO), "input/output error");
}

// Outside text as the outputs show it: nothing that a terminal obeys, nothing that starts a
// line, every byte still told, and no two texts shown alike.
TEST(TextFormat, ShownTextEscapesWhatATerminalWouldObey) {
    struct Case {
        const char* label;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain", "in/8821CEL0.DDF", "in/8821CEL0.DDF"},
        {"letters beyond ASCII stay", "Mont\xC3\xA9z\xE5\xB1\xB1", "Mont\xC3\xA9z\xE5\xB1\xB1"},
        {"forged line", "ok\nsdts-import: everything is fine",
         "ok\\nsdts-import: everything is fine"},
        {"carriage return and tab", "a\rb\tc", "a\\rb\\tc"},
        {"ESC and BEL", "\x1b]0;title\x07", "\\x1b]0;title\\x07"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"C1 control (CSI)",
         "a\xC2\x9B"
         "2J",
         "a\\xc2\\x9b2J"},
        {"bytes that are not UTF-8", "\xff\xfe.tif", "\\xff\\xfe.tif"},
        {"a lead byte cut short", "ab\xE5\xB1", "ab\\xe5\\xb1"},
        {"backslash", "C:\\dem\\x41", "C:\\\\dem\\\\x41"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownText(c.text), c.shown) << c.label;
}
