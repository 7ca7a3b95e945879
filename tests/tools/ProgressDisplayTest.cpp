// Progress phase by phase: the phases a sequence of polled (task, percent) pairs makes, each
// rising to 100; the redrawn terminal line, the plain lines every 10 % and the JSON lines.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tools/display/ProgressDisplay.h"

namespace {

// What a display wrote into a temporary file.
class Captured {
public:
    // The file is owned here and closed when the Captured goes, so a Captured must outlive the
    // display that writes into it.
    Captured() : file_(std::tmpfile(), &std::fclose) {}
    std::FILE* file() { return file_.get(); }
    std::string text() {
        // Stdio needs a flush or a repositioning between writing and reading one stream; rewinding
        // also makes the read start at the first byte the display wrote.
        std::fflush(file_.get());
        std::rewind(file_.get());
        std::string out;
        // c is an int so that EOF stays distinct from a byte of value 0xFF.
        for (int c; (c = std::fgetc(file_.get())) != EOF;)
            out += static_cast<char>(c);
        return out;
    }

private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
};

// PhaseName returns a text it does not know unchanged, so the short phase names expected below
// hold only while it recognises these four.
const std::string kReading = "SDTS DEM data importing...";
const std::string kReprojecting = "Reprojecting Data...";
const std::string kOverviews = "Building overviews...";
const std::string kWriting = "Writing the GeoTIFF...";

using Poll = std::pair<std::string, double>;

// The polls of an import: a host's pyramid restarting under the reading text, then
// phases the host names itself, with jitter and out-of-range values.
const std::vector<Poll> kPolls = {{kReading, 0},        {kReading, 27.2},    {kReading, 27.0},
                                  {kReading, 54.4},     {kReading, 96.0},    {kReading, 6.0},
                                  {kReading, 50.0},     {kReprojecting, 30}, {kReprojecting, 29.5},
                                  {kReprojecting, 250}, {kOverviews, NAN},   {kOverviews, 42.7},
                                  {kWriting, 10},       {kWriting, 61}};

}  // namespace

// Four task texts make five phases: reading falling from 96 to 6 starts an "overviews" phase under
// the same text, while falls such as 27.2 to 27.0 or 30 to 29.5 start none.
TEST(ProgressPhases, DescriptionsAndDropsStartPhasesThatRiseToAHundred) {
    EXPECT_EQ(PhaseName(kReading), "reading");
    EXPECT_EQ(PhaseName(kReprojecting), "reprojecting");
    EXPECT_EQ(PhaseName(kOverviews), "overviews");
    EXPECT_EQ(PhaseName(kWriting), "writing");
    EXPECT_EQ(PhaseName("Something new..."), "Something new...");

    PhaseTracker tracker;
    std::vector<PhaseTracker::Step> steps;
    for (const Poll& poll : kPolls) {
        for (const PhaseTracker::Step& s : tracker.update(poll.first, poll.second))
            steps.push_back(s);
    }
    // The last poll of writing is 61, so its step to 100 can only come from complete().
    for (const PhaseTracker::Step& s : tracker.complete())
        steps.push_back(s);

    std::vector<std::string> phases;
    // Keyed by position, not by name, because "overviews" occurs twice and each occurrence has its
    // own percentages.
    std::map<size_t, double> last;  // per phase index: the last percentage
    for (const PhaseTracker::Step& s : steps) {
        if (s.starts) phases.push_back(s.phase);
        // Stops the test if the first step does not start a phase; size() - 1 would wrap around
        // and back() would be undefined.
        ASSERT_FALSE(phases.empty());
        const size_t index = phases.size() - 1;
        EXPECT_EQ(s.phase, phases.back());
        EXPECT_GE(s.percent, 0.0);
        EXPECT_LE(s.percent, 100.0);
        // A starting step has no earlier percentage in its own phase, so only later ones are
        // checked for not falling.
        if (!s.starts) {
            EXPECT_GE(s.percent, last[index]) << s.phase;
        }
        last[index] = s.percent;
    }
    EXPECT_EQ(phases, (std::vector<std::string>{"reading", "overviews", "reprojecting", "overviews",
                                                "writing"}));
    // A phase that is left early is closed too: the first reading phase was last polled at 96
    // before the drop.
    for (size_t i = 0; i < phases.size(); ++i)
        EXPECT_EQ(last[i], 100.0) << phases[i];
}

TEST(ProgressText, TimesAndTheTerminalLine) {
    struct Case {
        // Fractions are cut, not rounded (7.9 gives 0:07), hours appear only when needed (3723 =
        // 3600 + 2 * 60 + 3), and negative times count as zero.
        double seconds;
        const char* text;
    } cases[] = {{0, "0:00"},     {7.9, "0:07"},     {63, "1:03"},
                 {3599, "59:59"}, {3723, "1:02:03"}, {-5, "0:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatElapsed(c.seconds), c.text) << c.seconds;
    // The remaining time is extrapolated from the rate so far: 25 % took 10 s, so the other 75 %
    // take 10 * 75 / 25 = 30 s.
    EXPECT_EQ(FormatTimeLeft(25, 10), "0:30 left");
    EXPECT_EQ(FormatTimeLeft(0.5, 10), "");  // too early to tell
    EXPECT_EQ(FormatTimeLeft(50, 0.1), "");
    EXPECT_EQ(FormatTimeLeft(100, 10), "0:00 left");

    // At 80 columns the bar has 30 cells, so 50 % fills 15 of them.
    EXPECT_EQ(FormatProgressLine("reading", 50, "0:03 left", 80),
              "reading       50% [###############               ] 0:03 left");
    // Out-of-range and NaN progress are drawn clamped.
    EXPECT_NE(FormatProgressLine("reading", 250, "", 80).find(" 100% [" + std::string(30, '#')),
              std::string::npos);
    EXPECT_NE(FormatProgressLine("reading", std::nan(""), "", 80).find("   0% ["),
              std::string::npos);
    // Narrower terminals shorten the bar, then the phase's name; the line never fills the
    // last column. Percentage and time always show.
    for (int columns : {80, 60, 40, 30, 20, 5}) {
        const std::string line = FormatProgressLine("reprojecting", 42.7, "1:05 left", columns);
        // Widths below 20 are treated as 20, so for 5 columns the line may still have up to 19
        // characters.
        EXPECT_LT(line.size(), static_cast<size_t>(std::max(columns, 20))) << columns;
        // 42.7 is cut to 42, not rounded up to 43.
        EXPECT_NE(line.find(" 42% ["), std::string::npos) << line;
        // "1:05 left" is nine characters long and must end the line uncut at each width.
        EXPECT_EQ(line.substr(line.size() - 9), "1:05 left") << line;
    }
}

TEST(ProgressDisplay, PlainModePrintsEveryTenPercentOfEachPhase) {
    Captured out;
    {
        ProgressDisplay display(out.file(), ProgressDisplay::Mode::Plain);
        double t = 0;
        // Each poll comes one second after the one before; the plain lines carry no times, so the
        // clock does not show in the output.
        for (const Poll& poll : kPolls)
            display.update(poll.first, poll.second, t += 1);
        display.complete(t);
    }
    std::ostringstream expected;
    for (const char* phase : {"reading", "overviews", "reprojecting", "overviews", "writing"}) {
        // Tens that the polls jump over are printed as well: reading goes from 27.2 to 54.4, which
        // gives 30, 40 and 50, and reprojecting is first polled at 30 but still starts with 0.
        for (int p = 0; p <= 100; p += 10)
            expected << phase << " " << p << "%\n";
    }
    EXPECT_EQ(out.text(), expected.str());
}

TEST(ProgressDisplay, JsonModePrintsEveryChangeAsAnObject) {
    Captured out;
    {
        ProgressDisplay display(out.file(), ProgressDisplay::Mode::Json, 80, "8821");
        display.update(kReading, 0, 0);
        display.update(kReading, 42.71, 1);
        display.update(kReading, 42.74, 1);  // the same to one decimal: not printed again
        // The change of task first closes reading with a line at 100.0; reprojecting then starts
        // at its polled 5.0, without the 0 that plain mode adds.
        display.update(kReprojecting, 5, 2);
        display.complete(3);
    }
    std::vector<std::string> lines;
    std::istringstream in(out.text());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"({"transfer":"8821","phase":"reading","percent":0.0})",
                         R"({"transfer":"8821","phase":"reading","percent":42.7})",
                         R"({"transfer":"8821","phase":"reading","percent":100.0})",
                         R"({"transfer":"8821","phase":"reprojecting","percent":5.0})",
                         R"({"transfer":"8821","phase":"reprojecting","percent":100.0})"}));
    EXPECT_EQ(FormatJsonProgress("", "reading", 12.34), R"({"phase":"reading","percent":12.3})");
}

TEST(ProgressDisplay, TerminalModeRedrawsOneLinePerPhase) {
    Captured out;
    {
        ProgressDisplay display(out.file(), ProgressDisplay::Mode::Terminal, 60);
        display.update(kReading, 10, 0);
        display.update(kReading, 10, 0);  // nothing new: not drawn again
        // 20 % after one second leaves 1 * 80 / 20 = 4 s, hence "0:04 left" below.
        display.update(kReading, 20, 1);
        // Closes reading at 100 with the time it took, 2 s, and a newline, so that the next phase
        // is drawn on a line of its own.
        display.update(kReprojecting, 0, 2);
        // The time shown is the phase's own: reprojecting began at 2 and ends at 4, so it reads
        // 0:02, not 0:04.
        display.complete(4);
    }
    const auto draw = [](const std::string& phase, double p, const std::string& time) {
        // The carriage return goes back to the line's start, and the escape sequence erases what a
        // longer earlier drawing left to the right, as when "0:04 left" gives way to "0:02".
        return "\r" + FormatProgressLine(phase, p, time, 60) + "\x1b[K";
    };
    EXPECT_EQ(out.text(), draw("reading", 10, "") + draw("reading", 20, "0:04 left") +
                              draw("reading", 100, "0:02") + "\n" + draw("reprojecting", 0, "") +
                              draw("reprojecting", 100, "0:02") + "\n");
}

TEST(ProgressDisplay, ModesAsChosen) {
    Captured out;
    {
        ProgressDisplay display(out.file(), ProgressDisplay::Mode::Quiet);
        display.update(kReading, 50, 1);
        display.complete(2);
    }
    EXPECT_EQ(out.text(), "");
    // None and Json are honoured for a file that is no terminal; Auto is the choice that settles
    // on Plain there.
    EXPECT_EQ(ProgressDisplay::ModeFor(out.file(), ProgressChoice::None),
              ProgressDisplay::Mode::Quiet);
    EXPECT_EQ(ProgressDisplay::ModeFor(out.file(), ProgressChoice::Json),
              ProgressDisplay::Mode::Json);
    // Not a terminal.
    EXPECT_EQ(ProgressDisplay::ModeFor(out.file(), ProgressChoice::Auto),
              ProgressDisplay::Mode::Plain);
}
