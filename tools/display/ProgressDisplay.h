// Progress of a running import on standard error, phase by phase. The import object's task
// description names the phase (PhaseName); a new description, or the progress falling back
// under the same one, starts the next phase; each phase's percentage only rises, and a phase
// that is over ends at 100. Four modes:
// - terminal: one line per phase, redrawn in place (phase, percentage, bar, expected time
//   left), left at 100 % with the phase's time when the phase is over;
// - plain: a line "reading 40%" each time a phase passes another 10 %, none skipped;
// - json: one JSON object per line for every change, {"phase":"reading","percent":42.7}, with
//   "transfer" first when the display is given one;
// - quiet: nothing.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/display/ProgressChoice.h"

// The phase a task description names: "reading", "reprojecting", "overviews", "mosaicking",
// "writing"; a description not in the table is its own name.
std::string PhaseName(const std::string& task);

// "0:07", "12:03", "1:02:03" for whole seconds.
std::string FormatElapsed(double seconds);

// The expected time left of a phase at percent after seconds, "1:05 left"; "" while too
// little is known to tell (under 1 % or half a second).
std::string FormatTimeLeft(double percent, double seconds);

// "reading       42% [############                  ] 0:07 left": the phase padded to 12
// columns, the percentage, a bar and time (the phase's time, or the time left), shortened to
// fit in columns (percentage and time are always kept).
std::string FormatProgressLine(const std::string& phase, double percent, const std::string& time,
                               int columns);

// "reading 40%".
std::string FormatPlainProgress(const std::string& phase, int percent);

// {"transfer":"8821","phase":"reading","percent":42.7}, without "transfer" when it is empty;
// the percentage with one decimal.
std::string FormatJsonProgress(const std::string& transfer, const std::string& phase,
                               double percent);

// Follows the phases of one import from the (task, percent) pairs polled.
class PhaseTracker {
public:
    struct Step {
        std::string phase;
        double percent = 0;   // 0..100, never below the phase's previous step
        bool starts = false;  // the first step of the phase
    };

    // The steps the pair makes: when the phase changes, the end of the current one at 100 and
    // the start of the next; then the phase's new percentage when it rose. percent is clamped
    // to 0..100 (NaN counts as 0).
    std::vector<Step> update(const std::string& task, double percent);
    // The import is complete: the current phase ends at 100.
    std::vector<Step> complete();

    const std::string& phase() const { return phase_; }
    double percent() const { return percent_; }

private:
    std::string task_;
    std::string phase_;
    double percent_ = 0;
    bool active_ = false;
};

class ProgressDisplay {
public:
    enum class Mode { Terminal, Plain, Json, Quiet };

    ProgressDisplay(std::FILE* out, Mode mode, int columns = 80, std::string transfer = {});
    // Ends a redrawn line, so that what follows starts on a line of its own.
    ~ProgressDisplay() { finish(); }
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;
    // What choice asks for on out: Auto is Terminal when out is one, else Plain.
    static Mode ModeFor(std::FILE* out, ProgressChoice choice);
    // The terminal's width, 80 when it cannot be told.
    static int TerminalColumns(std::FILE* out);

    // seconds: since the import started. count, when not empty, is shown before the time on
    // a terminal ("4 of 9 read").
    void update(const std::string& task, double percent, double seconds,
                const std::string& count = {});
    // The import completed: its last phase ends at 100.
    void complete(double seconds);
    // Ends the redrawn line (terminal mode); the phase stays where it was.
    void finish();

private:
    void show(const PhaseTracker::Step& step, double seconds);
    void endLine();

    std::FILE* out_;
    Mode mode_;
    int columns_;
    std::string transfer_;
    PhaseTracker tracker_;
    double phaseStart_ = 0;  // seconds at the start of the current phase
    int lastStep_ = -1;      // plain mode: the last 10 % step printed for the phase
    double lastJson_ = -1;   // json mode: the last percentage printed (one decimal)
    std::string lastLine_;   // terminal mode: what the line shows now
    std::string count_;      // terminal mode: shown before the time
};
