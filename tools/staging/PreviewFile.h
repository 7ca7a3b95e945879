// The picture of a finished GeoTIFF (engine::WritePreview), written as every output is: staged in
// a private directory beside its destination and moved into place once complete, so a
// failure or an interruption leaves nothing at the destination.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class InputFiles;
class StagingArea;

// Throws ToolError when png cannot be the preview's destination: it names the same file as
// output, or CheckDestination refuses it.
void CheckPreviewDestination(const std::filesystem::path& png, const std::filesystem::path& output,
                             bool overwrite, const InputFiles* inputs);

// Writes the preview of tif to png, at most maxSide pixels on its long side, and gives its
// summary line, "8821.png: preview of 343 x 471 pixels". Throws ToolError naming png and the
// reason, adding that the GeoTIFF stays (it is complete: only its picture failed), or Interrupted.
// area: the private directory it is staged in, shared with other outputs; null for its own.
std::string WritePreviewFile(const std::filesystem::path& tif, const std::filesystem::path& png,
                             uint32_t maxSide, bool overwrite, const InputFiles* inputs,
                             StagingArea* area = nullptr);
