/*
 * Builds progress texts and decides when one is worth printing. Every update clamps the percentage
 * and then, unless quiet, compares with what was printed last: plain mode by step number, terminal
 * mode by the whole line, so repeated calls with nothing new print nothing. In terminal mode the
 * cursor stays on the redrawn line until finish is called, which must come before other text goes
 * to the same terminal.
 */
#include "tools/ProgressDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int kBarWidth = 30;
constexpr int kMinColumns = 20;

double clampPercent(double percent) {
    // Comparisons with NaN are false, so the negated form catches it; percent < 0.0 would let it
    // through to the integer casts, where its conversion is undefined.
    if (!(percent >= 0.0)) return 0.0;  // also NaN
    return std::min(percent, 100.0);
}

}  // namespace

std::string FormatElapsed(double seconds) {
    // Fractions are cut off: 3723.9 becomes 3723, which splits into 1, 2 and 3 and reads 1:02:03.
    const long total = seconds > 0.0 ? static_cast<long>(seconds) : 0;
    const long h = total / 3600;
    const long m = total / 60 % 60;
    const long s = total % 60;
    char text[32];
    if (h > 0) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", h, m, s);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", m, s);
    }
    return text;
}

std::string FormatProgressLine(const std::string& task, double percent, double seconds,
                               int columns) {
    const double p = clampPercent(percent);
    const std::string elapsed = FormatElapsed(seconds);
    // The last column stays free, so that the terminal does not wrap; the bar gives way to
    // the task text on narrow terminals.
    const int usable = std::max(columns, kMinColumns) - 1;
    const int fixed = static_cast<int>(std::string(" 100% [] ").size() + elapsed.size());
    // Half of what the fixed parts leave goes to the bar. With 80 columns and "0:03", usable is 79
    // and fixed 13, so 33 is cut to 30; with 40 columns the bar gets 13.
    const int bar = std::clamp((usable - fixed) / 2, 0, kBarWidth);
    const int filled = static_cast<int>(p / 100.0 * bar);
    char head[16];
    std::snprintf(head, sizeof head, " %3d%% [", static_cast<int>(p));
    const std::string tail =
        head + std::string(filled, '#') + std::string(bar - filled, ' ') + "] " + elapsed;

    std::string text = task;
    const int room = usable - static_cast<int>(tail.size());
    // Three columns would hold nothing but the dots, so the task text is dropped whole.
    if (room <= 3) {
        text.clear();
    } else if (static_cast<int>(text.size()) > room) {
        text = text.substr(0, room - 3) + "...";
    }
    return text + tail;
}

std::string FormatPlainProgress(const std::string& task, int percent) {
    return task + " " + std::to_string(percent) + "%";
}

ProgressDisplay::ProgressDisplay(std::FILE* out, Mode mode, int columns)
    : out_(out), mode_(mode), columns_(columns) {}

ProgressDisplay::Mode ProgressDisplay::ModeFor(std::FILE* out, bool quiet) {
    if (quiet) return Mode::Quiet;
    return ::isatty(::fileno(out)) ? Mode::Terminal : Mode::Plain;
}

int ProgressDisplay::TerminalColumns(std::FILE* out) {
    winsize size{};
    // A stream that is no terminal fails the call, and a terminal may report a width of zero; both
    // get the default.
    if (::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

void ProgressDisplay::update(const std::string& task, double percent, double seconds) {
    const double p = clampPercent(percent);
    if (task != task_) {
        task_ = task;
        lastStep_ = -1;
    }
    switch (mode_) {
        case Mode::Quiet:
            return;
        case Mode::Plain: {
            const int step = static_cast<int>(p / 10.0);
            // Progress that falls back is the next step of the work (the overview pyramid
            // after the copy) under the same text: its steps are printed again.
            if (step < lastStep_) lastStep_ = -1;
            // Steps jumped over are not made up for: a first update at 35 % prints 30 %, 39 % then
            // prints nothing, and 62 % prints 60 %.
            if (step <= lastStep_) return;
            lastStep_ = step;
            std::fprintf(out_, "%s\n", FormatPlainProgress(task, step * 10).c_str());
            std::fflush(out_);
            return;
        }
        case Mode::Terminal: {
            const std::string line = FormatProgressLine(task, p, seconds, columns_);
            // The elapsed time is part of the line, so an unchanged percentage is still redrawn
            // once the second changes.
            if (line == lastLine_) return;
            lastLine_ = line;
            // Back to the line's start, the new text, then clear what the old one left.
            std::fprintf(out_, "\r%s\x1b[K", line.c_str());
            std::fflush(out_);
            return;
        }
    }
}

void ProgressDisplay::finish() {
    if (mode_ == Mode::Terminal && !lastLine_.empty()) {
        std::fprintf(out_, "\n");
        std::fflush(out_);
    }
    // Makes a second finish, such as the destructor's, print nothing, and lets a later update show
    // even the same line again.
    lastLine_.clear();
}
