// The path helper the raster writers share (their file services are base::FileSystem's). Nothing is
// opened or left behind here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

// The directory part of a path (UTF-8), without a trailing separator but for the root; "" for
// a bare name.
std::string DirectoryOf(const std::string& path);

}  // namespace engine
