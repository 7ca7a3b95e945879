// The lines a run writes on standard error while it works (progress, the start and end of each
// transfer of a batch), written so that a reader that does not read (`2>&1 | sleep 20`) never
// holds the work back: a line the pipe, terminal or socket does not take at once is dropped
// when it only tells progress (a later one says more) and otherwise waits in memory, in order,
// for the next write; the final messages (notes, the error line, the end of a run) wait for the
// reader as long as it takes. Thread-safe.
//
// Where standard error is a pipe or a terminal it is opened a second time, non-blocking, so that
// the program's own descriptor (shared with whoever started it) keeps its flags; a socket is
// written with MSG_DONTWAIT; a file, which never makes a writer wait, is written as usual.
#pragma once

#include <cstdio>
#include <string>

namespace progress_writer {

enum class Line {
    Progress,  // may be dropped when the reader lags: a later line says more
    Event,     // kept, in order, until written
};

// Writes text (whole lines, or a terminal's redraw) to out: through the non-blocking writer of
// standard error when out is stderr, else as it is, at once.
void Write(std::FILE* out, const std::string& text, Line kind);

// Writes what waits for standard error, then text (may be empty), waiting for the reader as
// long as it takes: for the final messages.
void WriteAndWait(const std::string& text);

}  // namespace progress_writer
