/*
 * Writes a PNG picture of a finished GeoTIFF and reports its size afterwards. The picture is drawn
 * into a staged file that takes the PNG's name at commit, so a failed drawing leaves no partial
 * picture there. Errors on the way are reworded to name the final path and to say that the GeoTIFF
 * stays.
 */
#include "tools/PreviewFile.h"

#include <exception>
#include <fstream>
#include <system_error>

#include "host/ZlPreview.h"
#include "tools/FailureText.h"
#include "tools/Interrupt.h"
#include "tools/StagedOutput.h"
#include "tools/ToolError.h"

namespace fs = std::filesystem;

namespace {

// Resolves links and dots in the part of the path that exists, so that two spellings of one file
// compare equal even before it is written.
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

void WritePreviewFile(const fs::path& tif, const fs::path& png, bool overwrite,
                      const InputFiles* inputs) {
    const std::string stays = "; the GeoTIFF " + tif.string() + " is complete and stays";
    try {
        ThrowIfInterrupted();
        // Declared before staged and so destroyed after it: the directories made here can be
        // removed only once the staging directory inside them is gone.
        const OutputDirectory directory(png.parent_path());
        StagedOutput staged(png, overwrite, inputs);
        try {
            ZlWritePreview(tif.string(), staged.stagedPath().string(), kPreviewMaxSide);
        } catch (...) {
            const FailureText text = DescribeFailure(std::current_exception());
            throw ToolError(
                staged.describe(text.namesFile ? text.plain : png.string() + ": " + text.plain),
                staged.describe(text.detail));
        }
        // An interrupt that came during the drawing takes effect here, before the picture gets its
        // final name.
        ThrowIfInterrupted();
        staged.commit();
    } catch (const Interrupted&) {
        throw;
    } catch (const ToolError& e) {
        throw ToolError(std::string(e.what()) + stays, e.detail());
    }
}

std::string PreviewSummary(const fs::path& png) {
    // The PNG header: signature, then the IHDR chunk with width and height (big-endian).
    std::ifstream in(png, std::ios::binary);
    // Signature (8 bytes), chunk length (4) and chunk type (4) put the width at offset 16 and the
    // height at 20.
    unsigned char head[24] = {};
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return png.string() + ": written";
    const auto be32 = [&head](int at) {
        return (uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) |
               (uint32_t{head[at + 2]} << 8) | uint32_t{head[at + 3]};
    };
    return png.string() + ": preview of " + std::to_string(be32(16)) + " x " +
           std::to_string(be32(20)) + " pixels";
}
