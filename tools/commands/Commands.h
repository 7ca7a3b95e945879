// The five commands. Each returns the exit status, or throws (ToolError, Interrupted, or a
// failure of the layers below) for main to report.
#pragma once

#include "tools/commands/CommandLine.h"

int RunInfoCommand(const CommandLine& commandLine);
int RunImportCommand(const CommandLine& commandLine);
int RunBatchCommand(const CommandLine& commandLine);
int RunMosaicCommand(const CommandLine& commandLine);
int RunDemoCommand(const CommandLine& commandLine);
