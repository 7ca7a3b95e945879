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
    EXPECT_EQ(SystemErrorText(EACCES), "permission denied");
    EXPECT_EQ(SystemErrorText(EIO), "input/output error");
}
