// The lines the program writes on standard error beside the progress: notes, the error
// line, and with --progress=json the events of a batch. In json mode every such line is one
// JSON object, so that a program reading standard error reads only JSON.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "tools/display/ProgressChoice.h"

// The texts here come from outside as much as from the program (file names, the layers'
// reasons): in text mode they are shown through ShownText, in json mode JSON-escaped.

// "sdts-import: TEXT", or {"note":"TEXT"} in json mode.
void PrintNote(ProgressChoice progress, const std::string& text);

// The closing error line: with verbose, first the layers' own texts ("sdts-import: detail:
// DETAIL"), then "sdts-import: error: TEXT"; in json mode {"error":"TEXT","detail":"..."}.
void PrintError(ProgressChoice progress, const std::string& text, const std::string& detail,
                bool verbose);

// One JSON object as one line (no newline); texts that are not UTF-8 get U+FFFD.
std::string JsonLine(const nlohmann::ordered_json& object);

// Writes line (as it is: a JSON line, or a text already shown) and a newline to standard
// error, after the progress lines that wait for the reader, waiting for it as long as it takes.
void PrintLine(const std::string& line);

// Writes text, shown through ShownText, and a newline to standard output: the program's result
// lines (summaries, info, the batch table).
void PrintOutputLine(const std::string& text);
