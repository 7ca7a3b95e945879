#include "tools/StagedOutput.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <unistd.h>

#include "host/ZlLayer.h"
#include "host/ZlSystem.h"
#include "tools/TextFormat.h"
#include "tools/ToolError.h"

namespace fs = std::filesystem;

namespace {

fs::path directoryOf(const fs::path& destination) {
    const fs::path parent = destination.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

const fs::path& checkedDestination(const fs::path& destination, bool overwrite) {
    CheckDestination(destination, overwrite);
    return destination;
}

}  // namespace

void CheckDestination(const fs::path& destination, bool overwrite) {
    std::error_code ec;
    const fs::file_status status = fs::status(destination, ec);
    if (fs::is_directory(status)) {
        throw ToolError(destination.string() + ": is a directory; name the GeoTIFF file to write");
    }
    if (fs::exists(status) && !overwrite) {
        throw ToolError(destination.string() + ": exists already; add --overwrite to replace it");
    }
    const fs::path dir = directoryOf(destination);
    if (!fs::is_directory(dir, ec)) {
        throw ToolError(destination.string() + ": the directory " + dir.string() +
                        " does not exist");
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        throw ToolError(destination.string() + ": cannot write in the directory " + dir.string() +
                        ": " + std::strerror(errno));
    }
}

StagedOutput::StagedOutput(const fs::path& destination, bool overwrite)
    : destination_(checkedDestination(destination, overwrite)),
      overwrite_(overwrite),
      directory_(directoryOf(destination), ".sdts-import-"),
      staged_(directory_.path() / destination.filename()) {}

void StagedOutput::commit() {
    std::error_code ec;
    if (!overwrite_ && fs::exists(fs::symlink_status(destination_, ec))) {
        throw ToolError(destination_.string() +
                        ": appeared while the import ran; add --overwrite to replace it");
    }
    if (!ZlLayer::RenameLayerFiles(ZlSystem::Utf8ToWide(staged_.string()),
                                   ZlSystem::Utf8ToWide(destination_.string()), nullptr, nullptr,
                                   nullptr)) {
        throw ToolError(destination_.string() + ": cannot move the finished GeoTIFF there");
    }
}

std::string StagedOutput::describe(const std::string& text) const {
    return ReplaceAll(text, staged_.string(), destination_.string());
}
