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

// Two sizes compared in one message ("needs A, B are free"): as FormatMebibytes, with more
// decimals where those would show two different sizes alike ("0.31 MiB" beside "0.26 MiB"),
// and in bytes where even three do not.
void FormatMebibytesApart(std::uint64_t a, std::uint64_t b, std::string& aText, std::string& bText);

// The system's text of an errno value as a message's reason: "permission denied", "no space
// left on device", "I/O error" (the first letter lower-cased unless it begins an acronym).
// Safe on any thread.
std::string SystemErrorText(int error);

// Text from outside (file and entry names, the transfer's own texts, the layers' messages) as
// every human-readable output shows it, so that no name can move the cursor, ring the bell or
// forge a line: newline, carriage return and tab as \n, \r and \t, every other control
// character (C0, DEL, C1) and every byte that is not part of valid UTF-8 as \xHH (byte by
// byte), and a backslash doubled, so that what is shown reads back unambiguously. Other
// characters, non-ASCII letters included, stay as they are. JSON output is escaped by its own
// rules instead.
std::string ShownText(const std::string& text);

// The columns a terminal gives UTF-8 text (utf8proc's widths): 2 for East Asian wide and
// full-width characters, 0 for combining marks and other zero-width characters, 1 for the
// rest; a byte that is not part of valid UTF-8 counts 1.
std::size_t DisplayWidth(const std::string& text);

// text followed by spaces up to width columns (unchanged when already as wide).
std::string PadToWidth(const std::string& text, std::size_t width);

// text cut at a character boundary so that it takes at most width columns, "..." ending a
// cut text.
std::string FitToWidth(const std::string& text, std::size_t width);
