/*
 * Turns polled pairs of task text and percentage into progress output. ProgressDisplay::update
 * hands each pair to its PhaseTracker, which answers with zero, one or two steps, and show renders
 * each step for the mode chosen at construction, using the Format functions, and passes the text
 * to progress_writer. The tracker alone decides where phases begin and end; the display keeps only
 * what it needs to avoid printing the same thing twice, and resets that at a step that starts a
 * phase.
 */
#include "tools/display/ProgressDisplay.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/ioctl.h>
#include <unistd.h>

#include "engine/TaskTexts.h"
#include "host/LocalizationManager.h"
#include "plugin/ImportTexts.h"
#include "tools/base/TextFormat.h"
#include "tools/display/Messages.h"
#include "tools/display/ProgressWriter.h"

namespace {

constexpr int kBarWidth = 30;
constexpr int kMinColumns = 20;
constexpr size_t kPhaseColumns = 12;  // "reprojecting"
// Progress that falls back by less than this is noise, not a new phase.
constexpr double kDropTolerance = 1.0;

struct PhaseEntry {
    std::string description;  // the task description the import object or the host sets
    const char* phase;
    const char* afterDrop;  // the phase when the progress falls back under the same text
};

// The task descriptions of the import object (its reading and reprojection texts, from the
// plug-in's string table) and the host's. A host that builds the overview pyramid under the
// reading text, without a text of its own, starts the progress again from 0: that drop is the
// overviews phase.
const std::vector<PhaseEntry>& phases() {
    // Built once, at the first call, so the localized descriptions stay those the string table
    // gave at that moment.
    static const std::vector<PhaseEntry> table = [] {
        const LocalizationManager& texts = LocalizationManager::Instance();
        return std::vector<PhaseEntry>{
            {texts.GetResourceString(kTaskKey_Reading), "reading", "overviews"},
            {texts.GetResourceString(kTaskKey_Reprojection), "reprojecting", "reprojecting"},
            {engine::kTaskBuildingOverviews, "overviews", "overviews"},
            {engine::kTaskWritingFile, "writing", "writing"},
            {engine::kTaskReading, "reading", "reading"},
            {engine::kTaskMosaicking, "mosaicking", "mosaicking"},
        };
    }();
    return table;
}

double clampPercent(double percent) {
    if (!(percent >= 0.0)) return 0.0;  // also NaN
    return std::min(percent, 100.0);
}

// The phase that follows a drop under an unchanged description: "reading" turns into "overviews",
// and a further drop stays in "overviews". A phase outside the table keeps its name.
std::string afterDrop(const std::string& phase) {
    for (const PhaseEntry& e : phases()) {
        if (phase == e.phase) return e.afterDrop;
    }
    return phase;
}

double oneDecimal(double percent) {
    return std::round(percent * 10.0) / 10.0;
}

}  // namespace

std::string PhaseName(const std::string& task) {
    for (const PhaseEntry& e : phases()) {
        if (task == e.description) return e.phase;
    }
    return task;
}

std::string FormatElapsed(double seconds) {
    // Fractions are cut off, and NaN fails the comparison and counts as 0. For 3723.9 seconds the
    // total is 3723, which gives 1 hour, 62 % 60 = 2 minutes and 3 seconds: "1:02:03".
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

std::string FormatTimeLeft(double percent, double seconds) {
    const double p = clampPercent(percent);
    if (p < 1.0 || !(seconds >= 0.5)) return "";
    // Assumes the phase goes on at its average pace: 25 % after 10 seconds leaves 10 * 75 / 25 =
    // 30, "0:30 left". The test above keeps the divisor at 1 or more.
    return FormatElapsed(std::ceil(seconds * (100.0 - p) / p)) + " left";
}

std::string FormatProgressLine(const std::string& phase, double percent, const std::string& time,
                               int columns) {
    const double p = clampPercent(percent);
    // The last column stays free, so that the terminal does not wrap; the bar gives way to
    // the phase's name on narrow terminals, then the name to the numbers.
    const int usable = std::max(columns, kMinColumns) - 1;
    const std::string end = time.empty() ? "]" : "] " + time;
    const int fixed = static_cast<int>(std::string(" 100% [").size() + end.size());
    // With 80 columns and "0:07 left", usable is 79 and fixed is 7 + 11 = 18, so 49 columns remain
    // beside the name and the bar is capped at 30. With 40 columns it gets 39 - 18 - 12 = 9, and
    // below that it shrinks to 0.
    const int bar = std::clamp(usable - fixed - static_cast<int>(kPhaseColumns), 0, kBarWidth);
    // Rounded down, so the bar is full only at 100 %: 42 % of 30 cells is 12.6, drawn as 12.
    const int filled = static_cast<int>(p / 100.0 * bar);
    char head[16];
    std::snprintf(head, sizeof head, " %3d%% [", static_cast<int>(p));
    const std::string tail = head + std::string(filled, '#') + std::string(bar - filled, ' ') + end;

    const int room = usable - static_cast<int>(tail.size());
    std::string name;
    // With three columns or fewer the name is left out altogether. Otherwise the padding is
    // limited to the room there is, so that it cannot push the line past the usable width.
    if (room > 3) {
        name =
            PadToWidth(FitToWidth(ShownText(phase), room), std::min<size_t>(room, kPhaseColumns));
    }
    return name + tail;
}

std::string FormatPlainProgress(const std::string& phase, int percent) {
    return ShownText(phase) + " " + std::to_string(percent) + "%";
}

std::string FormatJsonProgress(const std::string& transfer, const std::string& phase,
                               double percent) {
    nlohmann::ordered_json j;
    if (!transfer.empty()) j["transfer"] = transfer;
    j["phase"] = phase;
    j["percent"] = oneDecimal(clampPercent(percent));
    return JsonLine(j);
}

std::vector<PhaseTracker::Step> PhaseTracker::update(const std::string& task, double percent) {
    const double p = clampPercent(percent);
    std::vector<Step> steps;
    // The first pair always makes a starting step, even at 0 %, so the phase is announced before
    // it advances.
    if (!active_) {
        active_ = true;
        task_ = task;
        phase_ = PhaseName(task);
        percent_ = p;
        steps.push_back({phase_, p, true});
        return steps;
    }
    const bool newTask = task != task_;
    // From 42, a value of 41.5 is ignored and 42 is kept, while 0 starts another phase. A new
    // description starts one whatever its percentage.
    if (newTask || p < percent_ - kDropTolerance) {
        // Must come before phase_ changes, because this step still belongs to the old phase. It is
        // left out when that phase has already shown 100.
        if (percent_ < 100.0) steps.push_back({phase_, 100.0, false});
        phase_ = newTask ? PhaseName(task) : afterDrop(phase_);
        task_ = task;
        percent_ = p;
        steps.push_back({phase_, p, true});
        return steps;
    }
    if (p > percent_) {
        percent_ = p;
        steps.push_back({phase_, p, false});
    }
    return steps;
}

std::vector<PhaseTracker::Step> PhaseTracker::complete() {
    std::vector<Step> steps;
    if (active_ && percent_ < 100.0) {
        percent_ = 100.0;
        steps.push_back({phase_, 100.0, false});
    }
    return steps;
}

ProgressDisplay::ProgressDisplay(std::FILE* out, Mode mode, int columns, std::string transfer)
    : out_(out), mode_(mode), columns_(columns), transfer_(std::move(transfer)) {}

ProgressDisplay::Mode ProgressDisplay::ModeFor(std::FILE* out, ProgressChoice choice) {
    switch (choice) {
        case ProgressChoice::None:
            return Mode::Quiet;
        case ProgressChoice::Json:
            return Mode::Json;
        case ProgressChoice::Plain:
            return Mode::Plain;
        case ProgressChoice::Auto:
            break;
    }
    return ::isatty(::fileno(out)) ? Mode::Terminal : Mode::Plain;
}

int ProgressDisplay::TerminalColumns(std::FILE* out) {
    winsize size{};
    // The call can succeed and still report a width of 0, which is treated as unknown.
    if (::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

void ProgressDisplay::update(const std::string& task, double percent, double seconds,
                             const std::string& count) {
    if (mode_ == Mode::Quiet) return;
    // Stored before the loop because show reads it; complete() later shows the last count given.
    count_ = count;
    for (const PhaseTracker::Step& step : tracker_.update(task, percent))
        show(step, seconds);
}

void ProgressDisplay::complete(double seconds) {
    if (mode_ == Mode::Quiet) return;
    for (const PhaseTracker::Step& step : tracker_.complete())
        show(step, seconds);
    finish();
}

void ProgressDisplay::show(const PhaseTracker::Step& step, double seconds) {
    // The closing step of the previous phase comes first and is still timed from the old
    // phaseStart_; only the starting step moves it. Setting lastStep_ to -1 lets the new phase
    // print its 0 % line.
    if (step.starts) {
        endLine();
        phaseStart_ = seconds;
        lastStep_ = -1;
        lastJson_ = -1;
    }
    const double phaseSeconds = seconds - phaseStart_;
    switch (mode_) {
        case Mode::Quiet:
            return;
        case Mode::Plain: {
            const int reached = static_cast<int>(step.percent / 10.0);
            std::string lines;
            // A jump prints every step in between: with lastStep_ at 1, a percentage of 42.7
            // reaches 4 and gives the lines for 20, 30 and 40. They go out in a single write.
            for (int s = lastStep_ + 1; s <= reached; ++s) {
                lines += FormatPlainProgress(step.phase, s * 10) + "\n";
            }
            if (reached > lastStep_) {
                lastStep_ = reached;
                progress_writer::Write(out_, lines, progress_writer::Line::Progress);
            }
            return;
        }
        case Mode::Json: {
            const double rounded = oneDecimal(step.percent);
            // 42.71 and 42.74 both round to 42.7, so the second prints nothing. Exact comparison
            // works because both values come from the same rounding.
            if (!step.starts && rounded == lastJson_) return;
            lastJson_ = rounded;
            progress_writer::Write(out_,
                                   FormatJsonProgress(transfer_, step.phase, step.percent) + "\n",
                                   progress_writer::Line::Progress);
            return;
        }
        case Mode::Terminal: {
            std::string time = step.percent >= 100.0 ? FormatElapsed(phaseSeconds)
                                                     : FormatTimeLeft(step.percent, phaseSeconds);
            if (!count_.empty()) time = count_ + (time.empty() ? "" : ", " + time);
            const std::string line = FormatProgressLine(step.phase, step.percent, time, columns_);
            // A redraw that would change nothing is skipped. A non-empty lastLine_ also tells
            // endLine that a line is still open.
            if (line == lastLine_) return;
            lastLine_ = line;
            // Back to the line's start, the new text, then clear what the old one left.
            progress_writer::Write(out_, "\r" + line + "\x1b[K", progress_writer::Line::Progress);
            return;
        }
    }
}

void ProgressDisplay::endLine() {
    if (mode_ == Mode::Terminal && !lastLine_.empty()) {
        // Sent as an Event so that a lagging reader cannot cause it to be dropped, which would let
        // the next text run into the open line.
        progress_writer::Write(out_, "\n", progress_writer::Line::Event);
    }
    // Makes a second call harmless: after complete(), the destructor's finish() adds no other
    // newline.
    lastLine_.clear();
}

void ProgressDisplay::finish() {
    endLine();
}
