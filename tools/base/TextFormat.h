// Small text helpers of the program's messages and tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Up to 12 significant digits, no trailing zeros: 500040, 30, 1234.5, 0.000277777777778.
std::string FormatNumber(double value);

// text with every occurrence of from replaced by to (text unchanged for an empty from).
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

// text with its ASCII letters in lower (upper) case.
std::string LowerCase(std::string text);
std::string UpperCase(std::string text);

// A size for a person: "5 MiB", "1.1 MiB", "0.3 MiB" (one decimal under 10 MiB).
std::string FormatMebibytes(std::uint64_t bytes);

// The system's text of an errno value as a message's reason: "permission denied", "no space
// left on device", "I/O error" (the first letter lower-cased unless it begins an acronym).
// Safe on any thread.
std::string SystemErrorText(int error);

// The columns a terminal gives UTF-8 text: 2 for East Asian wide and full-width characters,
// 0 for combining marks and other zero-width characters, 1 for the rest; a byte that is not
// part of valid UTF-8 counts 1.
std::size_t DisplayWidth(const std::string& text);

// text followed by spaces up to width columns (unchanged when already as wide).
std::string PadToWidth(const std::string& text, std::size_t width);

// text cut at a character boundary so that it takes at most width columns, "..." ending a
// cut text.
std::string FitToWidth(const std::string& text, std::size_t width);
