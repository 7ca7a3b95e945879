// Progress of a running import on standard error: on a terminal one line redrawn in place
// (task description, percentage, a bar, elapsed time); otherwise a plain line each time the
// task passes another 10 %.
#pragma once

#include <cstdio>
#include <string>

// "0:07", "12:03", "1:02:03" for whole seconds elapsed.
std::string FormatElapsed(double seconds);

// "SDTS DEM data importing...  42% [############                ] 0:03", the task text
// shortened with "..." so that the line fits in columns (at least the percentage, bar and
// time are kept).
std::string FormatProgressLine(const std::string& task, double percent, double seconds,
                               int columns);

// "SDTS DEM data importing... 40%".
std::string FormatPlainProgress(const std::string& task, int percent);

class ProgressDisplay {
public:
    enum class Mode { Terminal, Plain, Quiet };

    ProgressDisplay(std::FILE* out, Mode mode, int columns = 80);
    // Ends a redrawn line, so that what follows starts on a line of its own.
    ~ProgressDisplay() { finish(); }
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;
    // Terminal when out is one, else Plain; Quiet when quiet.
    static Mode ModeFor(std::FILE* out, bool quiet);
    // The terminal's width, 80 when it cannot be told.
    static int TerminalColumns(std::FILE* out);

    // percent is clamped to 0..100 (NaN counts as 0). Plain mode prints each 10 % step
    // reached once; a new task text, or progress falling back to an earlier step, starts the
    // count again.
    void update(const std::string& task, double percent, double seconds);
    // Ends the redrawn line (terminal mode); a later update starts a new one.
    void finish();

private:
    std::FILE* out_;
    Mode mode_;
    int columns_;
    std::string task_;
    int lastStep_ = -1;     // plain mode: the last 10 % step printed for task_
    std::string lastLine_;  // terminal mode: what the line shows now
};
