/*
 * Shapes each message for the chosen progress form and sends it on: notes and errors end in
 * PrintLine, which waits behind queued progress, while result lines go through stdio to standard
 * output.
 */
#include "tools/display/Messages.h"

#include <cstdio>

#include "tools/base/TextFormat.h"
#include "tools/display/ProgressWriter.h"

std::string JsonLine(const nlohmann::ordered_json& object) {
    // An indent of -1 keeps the object on one line. The replace handler matters for file names
    // that are not UTF-8: with the default one, dump would throw on them.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void PrintLine(const std::string& line) {
    // After whatever progress waits for the reader, and waiting for it: a message is final.
    progress_writer::WriteAndWait(line + "\n");
}

void PrintNote(ProgressChoice progress, const std::string& text) {
    if (progress == ProgressChoice::Json) {
        PrintLine(JsonLine({{"note", text}}));
    } else {
        PrintLine("sdts-import: " + ShownText(text));
    }
}

void PrintError(ProgressChoice progress, const std::string& text, const std::string& detail,
                bool verbose) {
    if (progress == ProgressChoice::Json) {
        nlohmann::ordered_json j{{"error", text}};
        if (verbose && !detail.empty()) j["detail"] = detail;
        PrintLine(JsonLine(j));
        return;
    }
    if (verbose && !detail.empty()) PrintLine("sdts-import: detail: " + ShownText(detail));
    PrintLine("sdts-import: error: " + ShownText(text));
}

void PrintOutputLine(const std::string& text) {
    const std::string line = ShownText(text) + "\n";
    std::fputs(line.c_str(), stdout);
}
