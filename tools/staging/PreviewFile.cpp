/*
 * Draws a picture of a finished GeoTIFF and moves it into place only when whole. WritePreviewFile
 * checks the destination through StagedOutput, draws into the staged path and commits. Its inner
 * try rewords drawing errors while the staged output still exists, and the outer one adds that the
 * GeoTIFF stays.
 */
#include "tools/staging/PreviewFile.h"

#include <cstdint>
#include <exception>
#include <system_error>

#include "engine/services/Preview.h"
#include "tools/base/Interrupt.h"
#include "tools/base/ToolError.h"
#include "tools/display/FailureText.h"
#include "tools/staging/StagedOutput.h"

namespace fs = std::filesystem;

namespace {

// Uses weakly_canonical because the picture need not exist yet; a path it cannot resolve is
// compared as given.
fs::path absoluteOf(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::weakly_canonical(path, ec);
    return ec ? path : absolute;
}

}  // namespace

void CheckPreviewDestination(const fs::path& png, const fs::path& output, bool overwrite,
                             const InputFiles* inputs) {
    if (absoluteOf(png) == absoluteOf(output)) {
        throw ToolError(png.string() + ": is the GeoTIFF's own name; name another picture");
    }
    CheckDestination(png, overwrite, inputs);
}

std::string WritePreviewFile(const fs::path& tif, const fs::path& png, uint32_t maxSide,
                             bool overwrite, const InputFiles* inputs, StagingArea* area) {
    const std::string stays = "; the GeoTIFF " + tif.string() + " is complete and stays";
    try {
        ThrowIfInterrupted();
        // Declared before staged so that it is destroyed after it: staged's own private directory
        // must be gone before a directory made here is empty and can be removed.
        const OutputDirectory directory(png.parent_path());
        StagedOutput staged(png, overwrite, inputs, area);
        uint32_t width = 0;
        uint32_t height = 0;
        try {
            // False means the interrupt flag stopped the drawing; failures arrive as exceptions.
            if (!engine::WritePreview(tif.string(), staged.stagedPath().string(), maxSide, &width,
                                      &height, InterruptFlag())) {
                throw Interrupted();
            }
        } catch (const Interrupted&) {
            throw;
        } catch (...) {
            const FailureText text = DescribeFailure(std::current_exception());
            throw ToolError(
                staged.describe(text.namesFile ? text.plain : png.string() + ": " + text.plain),
                staged.describe(text.detail));
        }
        ThrowIfInterrupted();
        staged.commit();
        return png.string() + ": preview of " + std::to_string(width) + " x " +
               std::to_string(height) + " pixels";
    } catch (const Interrupted&) {
        throw;
    } catch (const ToolError& e) {
        throw ToolError(std::string(e.what()) + stays, e.detail());
    }
}
