// demo DIR [--size WxH] [--prefix NAME]: a sample transfer made by the transfer writer.
#include <cstdio>

#include "tools/Commands.h"
#include "tools/DemoTerrain.h"
#include "tools/base/ToolError.h"

int RunDemoCommand(const CommandLine& commandLine) {
    const std::filesystem::path cellModule = WriteDemoTransfer(
        commandLine.directory, commandLine.prefix, commandLine.width, commandLine.height);
    std::printf("%s: demo transfer %s, %d x %d cells of 30 m, NAD83 / UTM zone 13N, BI16\n",
                cellModule.string().c_str(), commandLine.prefix.c_str(), commandLine.width,
                commandLine.height);
    return ExitStatus::kSuccess;
}
