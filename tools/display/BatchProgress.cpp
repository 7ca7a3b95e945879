/*
 * Turns the calls of concurrent imports into lines of text or JSON, with one mutex guarding the
 * running imports, the count of ended ones and the live line. An import's PhaseTracker is made by
 * started, updated by progress and dropped by ended. Text lines go through printAbove, which takes
 * the live line away, writes, and lets drawLive put it back. Both helpers expect their caller to
 * hold the mutex; finish takes it itself, so it must not be called under the lock.
 */
#include "tools/display/BatchProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/base/TextFormat.h"
#include "tools/display/Messages.h"
#include "tools/display/ProgressWriter.h"

namespace {

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

}  // namespace

BatchProgress::BatchProgress(std::FILE* out, ProgressDisplay::Mode mode, int columns, size_t total)
    : out_(out), mode_(mode), columns_(columns), total_(total) {}

void BatchProgress::printAbove(const std::string& line) {
    std::string text;
    if (mode_ == ProgressDisplay::Mode::Terminal && !live_.empty()) {
        text = "\r\x1b[K";
        // Emptied so that drawLive, which skips a text equal to live_, draws again below the new
        // line even when nothing changed.
        live_.clear();
    }
    progress_writer::Write(out_, text + ShownText(line) + "\n", progress_writer::Line::Event);
    if (mode_ == ProgressDisplay::Mode::Terminal) drawLive();
}

void BatchProgress::drawLive() {
    if (running_.empty()) {
        if (!live_.empty()) {
            progress_writer::Write(out_, "\r\x1b[K", progress_writer::Line::Progress);
        }
        live_.clear();
        return;
    }
    std::string line = "running " + std::to_string(running_.size()) + ", " +
                       std::to_string(ended_) + " of " + std::to_string(total_) + " done:";
    for (const auto& [name, tracker] : running_) {
        char percent[16];
        std::snprintf(percent, sizeof percent, " %d%%", static_cast<int>(tracker.percent()));
        line += " " + ShownText(name) + " " +
                (tracker.phase().empty() ? "starting" : tracker.phase() + percent) + ";";
    }
    line.pop_back();
    // One column stays free so that the line does not wrap, since \r returns only to the start of
    // the last row. 80 columns give 79; a width of 0 counts as 20 and gives 19.
    line = FitToWidth(line, static_cast<size_t>(std::max(columns_, 20) - 1));
    if (line == live_) return;
    live_ = line;
    progress_writer::Write(out_, "\r" + line + "\x1b[K", progress_writer::Line::Progress);
}

void BatchProgress::started(const std::string& transfer) {
    if (mode_ == ProgressDisplay::Mode::Quiet) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // The lookup itself inserts a default tracker, so the live line counts the import before its
    // first progress call.
    running_[transfer];
    if (mode_ == ProgressDisplay::Mode::Json) {
        progress_writer::Write(
            out_, JsonLine({{"transfer", transfer}, {"event", "start"}, {"total", total_}}) + "\n",
            progress_writer::Line::Event);
        return;
    }
    printAbove("start " + transfer);
}

void BatchProgress::progress(const std::string& transfer, const std::string& task, double percent) {
    if (mode_ == ProgressDisplay::Mode::Quiet || mode_ == ProgressDisplay::Mode::Plain) return;
    std::lock_guard<std::mutex> lock(mutex_);
    std::string lines;
    // Runs in terminal mode too, though the steps are written only as JSON: drawLive reads phase
    // and percentage from the updated tracker.
    for (const PhaseTracker::Step& step : running_[transfer].update(task, percent)) {
        if (mode_ == ProgressDisplay::Mode::Json) {
            lines += FormatJsonProgress(transfer, step.phase, step.percent) + "\n";
        }
    }
    if (!lines.empty()) progress_writer::Write(out_, lines, progress_writer::Line::Progress);
    if (mode_ == ProgressDisplay::Mode::Terminal) drawLive();
}

void BatchProgress::ended(const std::string& transfer, const End& end) {
    if (mode_ == ProgressDisplay::Mode::Quiet) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++ended_;
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before any text is made, so the first of 7 to end prints [1/7].
    ++ended_;
    auto it = running_.find(transfer);
    if (mode_ == ProgressDisplay::Mode::Json) {
        // Only a success gets the steps of complete(), written before its end event. A transfer
        // ended without a start has no tracker and goes straight to that event.
        if (it != running_.end() && end.result == "ok") {
            std::string lines;
            for (const PhaseTracker::Step& step : it->second.complete()) {
                lines += FormatJsonProgress(transfer, step.phase, step.percent) + "\n";
            }
            if (!lines.empty())
                progress_writer::Write(out_, lines, progress_writer::Line::Progress);
        }
        nlohmann::ordered_json j{{"transfer", transfer}, {"event", "end"}, {"result", end.result}};
        // Two decimals: 1.2345 becomes 123.45, then 123, then 1.23.
        j["seconds"] = std::round(end.seconds * 100) / 100;
        if (!end.output.empty()) j["output"] = end.output;
        if (!end.reason.empty()) j["reason"] = end.reason;
        if (!end.error.empty()) j["error"] = end.error;
        j["ended"] = ended_;
        j["total"] = total_;
        progress_writer::Write(out_, JsonLine(j) + "\n", progress_writer::Line::Event);
    }
    // Erased after the JSON steps have used the iterator and before printAbove, whose redraw would
    // otherwise still list the ended import.
    if (it != running_.end()) running_.erase(it);
    if (mode_ == ProgressDisplay::Mode::Json) return;
    std::string line = "[" + std::to_string(ended_) + "/" + std::to_string(total_) + "] " +
                       transfer + ": " + end.result;
    if (!end.reason.empty()) {
        line += ": " + (mode_ == ProgressDisplay::Mode::Terminal
                            ? FitToWidth(end.reason, kBatchReasonColumns)
                            : end.reason);
    }
    if (end.result != "skipped") line += " (" + secondsText(end.seconds) + ")";
    printAbove(line);
}

void BatchProgress::finish() {
    if (mode_ != ProgressDisplay::Mode::Terminal) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!live_.empty()) progress_writer::Write(out_, "\r\x1b[K", progress_writer::Line::Event);
    live_.clear();
}
