// demo DIR [--size WxH] [--prefix NAME]: a sample transfer made by the transfer writer.
#include <string>

#include "tools/base/ToolError.h"
#include "tools/commands/Commands.h"
#include "tools/commands/DemoTerrain.h"
#include "tools/display/Messages.h"

int RunDemoCommand(const CommandLine& commandLine) {
    const std::filesystem::path cellModule = WriteDemoTransfer(
        commandLine.directory, commandLine.prefix, commandLine.width, commandLine.height);
    PrintOutputLine(cellModule.string() + ": demo transfer " + commandLine.prefix + ", " +
                    std::to_string(commandLine.width) + " x " + std::to_string(commandLine.height) +
                    " cells of 30 m, NAD83 / UTM zone 13N, BI16");
    return ExitStatus::kSuccess;
}
