// Progress texts: the redrawn terminal line and the plain lines every 10 %.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "tools/ProgressDisplay.h"

namespace {

// What a display wrote into a temporary file.
class Captured {
public:
    Captured() : file_(std::tmpfile(), &std::fclose) {}
    std::FILE* file() { return file_.get(); }
    std::string text() {
        std::fflush(file_.get());
        std::rewind(file_.get());
        std::string out;
        for (int c; (c = std::fgetc(file_.get())) != EOF;)
            out += static_cast<char>(c);
        return out;
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
};

}  // namespace

TEST(ProgressText, ElapsedTime) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{0, "0:00"},     {7.9, "0:07"},     {63, "1:03"},
                 {3599, "59:59"}, {3723, "1:02:03"}, {-5, "0:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatElapsed(c.seconds), c.text) << c.seconds;
}

TEST(ProgressText, TerminalLineFitsTheWidth) {
    const std::string task = "SDTS DEM data importing...";
    EXPECT_EQ(FormatProgressLine(task, 50, 3, 80),
              task + "  50% [###############               ] 0:03");
    // Out-of-range and NaN progress are drawn clamped.
    EXPECT_NE(FormatProgressLine(task, 250, 0, 80).find(" 100% [" + std::string(30, '#') + "]"),
              std::string::npos);
    EXPECT_NE(FormatProgressLine(task, std::nan(""), 0, 80).find("   0% [" + std::string(30, ' ')),
              std::string::npos);
    // Narrower terminals shorten the task text, then the bar; the line never fills the last
    // column. Percentage and time always show.
    for (int columns : {80, 60, 50, 45, 30, 20, 5}) {
        const std::string line = FormatProgressLine(task, 42.7, 65, columns);
        EXPECT_LT(line.size(), static_cast<size_t>(std::max(columns, 20))) << columns;
        EXPECT_NE(line.find(" 42% ["), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - 4), "1:05") << line;
        const size_t textEnd = line.find("  42%");
        const std::string text = line.substr(0, textEnd);
        EXPECT_TRUE(text == task || text.empty() ||
                    (text.size() > 3 && text.substr(text.size() - 3) == "..." &&
                     task.rfind(text.substr(0, text.size() - 3), 0) == 0))
            << line;
    }
}

TEST(ProgressDisplay, PlainModePrintsEachTenPercentStepReachedOnce) {
    Captured out;
    {
        ProgressDisplay display(out.file(), ProgressDisplay::Mode::Plain);
        for (double p : {0.0, 3.0, 9.9, 10.0, 12.0, 42.6, 42.7, 100.0, 100.0}) {
            display.update("copy", p, 1);
        }
        display.update("pyramid", 5, 2);  // a new task starts counting again
        display.update("pyramid", 55, 2);
        display.update("pyramid", 55, 2);
        display.update("pyramid", 3, 3);  // falling back: the next step of the work
        display.update("pyramid", 100, 3);
    }
    EXPECT_EQ(out.text(),
              "copy 0%\ncopy 10%\ncopy 40%\ncopy 100%\npyramid 0%\npyramid 50%\npyramid 0%\n"
              "pyramid 100%\n");
}

TEST(ProgressDisplay, TerminalModeRedrawsOneLine) {
    Captured out;
    {
        ProgressDisplay display(out.file(), ProgressDisplay::Mode::Terminal, 60);
        display.update("copy", 10, 1);
        display.update("copy", 10.4, 1);  // same text: not drawn again
        display.update("copy", 20, 1);
    }
    const std::string text = out.text();
    EXPECT_EQ(text, "\r" + FormatProgressLine("copy", 10, 1, 60) + "\x1b[K" + "\r" +
                        FormatProgressLine("copy", 20, 1, 60) + "\x1b[K\n");
}

TEST(ProgressDisplay, QuietModePrintsNothing) {
    Captured out;
    {
        ProgressDisplay display(out.file(), ProgressDisplay::Mode::Quiet);
        display.update("copy", 50, 1);
    }
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(ProgressDisplay::ModeFor(out.file(), true), ProgressDisplay::Mode::Quiet);
    EXPECT_EQ(ProgressDisplay::ModeFor(out.file(), false), ProgressDisplay::Mode::Plain);
}
