// Interruption by a signal. The handlers only record the signal; the threads that do the
// work look at it, stop what they run and unwind normally, so every temporary file and
// partial output is removed on the way out, and the program then exits 128 + the signal's
// number.
#pragma once

#include <atomic>

#include "base/StopFlag.h"

// Installs the handlers for SIGHUP, SIGINT, SIGQUIT, SIGTERM and SIGPIPE, those not ignored on
// entry (sigaction; a write to a closed pipe then fails with EPIPE instead of ending the
// process), and ignores SIGXFSZ, so that a write past the file size limit (ulimit -f) fails as
// an error that is cleaned up like any other. System calls are not restarted after a handler
// ran (no SA_RESTART): a call that waits (an open or read that blocks) ends with EINTR, and the
// run then stops as interrupted instead of waiting on. The program's own calls go on after
// EINTR only where they cannot wait long (writes to regular files).
void InstallInterruptHandlers();

// True once one of those signals has arrived.
bool InterruptRequested();

// The first of those signals to arrive; 0 before any.
int InterruptSignal();

// Throws Interrupted when InterruptRequested().
void ThrowIfInterrupted();

// The flag the handlers set, true once InterruptRequested(): the stop pointer handed to the
// host's long operations (the mosaic's planning, the preview), which poll it themselves, so
// that a signal acts within moments whichever thread runs them.
base::StopFlag* InterruptFlag();
