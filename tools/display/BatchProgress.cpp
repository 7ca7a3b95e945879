#include "tools/display/BatchProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/base/TextFormat.h"
#include "tools/display/Messages.h"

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
    if (mode_ == ProgressDisplay::Mode::Terminal && !live_.empty()) {
        std::fputs("\r\x1b[K", out_);
        live_.clear();
    }
    std::fputs((ShownText(line) + "\n").c_str(), out_);
    if (mode_ == ProgressDisplay::Mode::Terminal) drawLive();
    std::fflush(out_);
}

void BatchProgress::drawLive() {
    if (running_.empty()) {
        if (!live_.empty()) std::fputs("\r\x1b[K", out_);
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
    line = FitToWidth(line, static_cast<size_t>(std::max(columns_, 20) - 1));
    if (line == live_) return;
    live_ = line;
    std::fprintf(out_, "\r%s\x1b[K", line.c_str());
}

void BatchProgress::started(const std::string& transfer) {
    if (mode_ == ProgressDisplay::Mode::Quiet) return;
    std::lock_guard<std::mutex> lock(mutex_);
    running_[transfer];
    if (mode_ == ProgressDisplay::Mode::Json) {
        std::fprintf(
            out_, "%s\n",
            JsonLine({{"transfer", transfer}, {"event", "start"}, {"total", total_}}).c_str());
        std::fflush(out_);
        return;
    }
    printAbove("start " + transfer);
}

void BatchProgress::progress(const std::string& transfer, const std::string& task, double percent) {
    if (mode_ == ProgressDisplay::Mode::Quiet || mode_ == ProgressDisplay::Mode::Plain) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const PhaseTracker::Step& step : running_[transfer].update(task, percent)) {
        if (mode_ == ProgressDisplay::Mode::Json) {
            std::fprintf(out_, "%s\n",
                         FormatJsonProgress(transfer, step.phase, step.percent).c_str());
        }
    }
    if (mode_ == ProgressDisplay::Mode::Terminal) drawLive();
    std::fflush(out_);
}

void BatchProgress::ended(const std::string& transfer, const End& end) {
    if (mode_ == ProgressDisplay::Mode::Quiet) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++ended_;
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ++ended_;
    auto it = running_.find(transfer);
    if (mode_ == ProgressDisplay::Mode::Json) {
        if (it != running_.end() && end.result == "ok") {
            for (const PhaseTracker::Step& step : it->second.complete()) {
                std::fprintf(out_, "%s\n",
                             FormatJsonProgress(transfer, step.phase, step.percent).c_str());
            }
        }
        nlohmann::ordered_json j{{"transfer", transfer}, {"event", "end"}, {"result", end.result}};
        j["seconds"] = std::round(end.seconds * 100) / 100;
        if (!end.output.empty()) j["output"] = end.output;
        if (!end.reason.empty()) j["reason"] = end.reason;
        if (!end.error.empty()) j["error"] = end.error;
        j["ended"] = ended_;
        j["total"] = total_;
        std::fprintf(out_, "%s\n", JsonLine(j).c_str());
        std::fflush(out_);
    }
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
    if (!live_.empty()) {
        std::fputs("\r\x1b[K", out_);
        std::fflush(out_);
    }
    live_.clear();
}
