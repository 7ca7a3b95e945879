/*
 * Splits the directory off a path as text; no file need exist.
 */
#include "host/cog/ZlFileIo.h"

#include <filesystem>

namespace zl_file {

std::string directoryOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

}  // namespace zl_file
