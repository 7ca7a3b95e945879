/*
 * Cuts the last component off a path, as text: "a/b.tif" gives "a".
 */
#include "engine/cog/FileIo.h"

#include <filesystem>

namespace engine {

std::string DirectoryOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

}  // namespace engine
