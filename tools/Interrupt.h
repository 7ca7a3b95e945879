// Interruption by the user. The signal handlers only count the signal; the threads that do
// the work look at the count, stop what they run and unwind normally, so every temporary
// file and partial output is removed on the way out.
#pragma once

// Installs the handlers for SIGINT and SIGTERM (sigaction, system calls restarted).
void InstallInterruptHandlers();

// True once SIGINT or SIGTERM has arrived.
bool InterruptRequested();

// Throws Interrupted when InterruptRequested().
void ThrowIfInterrupted();
