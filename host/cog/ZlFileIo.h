// The small file services the raster writers share. Plain POSIX calls; nothing
// is opened or left behind here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zl_file {

// The directory part of a path (UTF-8), without a trailing separator but for the root; "" for
// a bare name.
std::string directoryOf(const std::string& path);

// Writes all size bytes of data at fd's position, going on after an interrupted call; false
// with errno set on failure (EIO when the file takes no more bytes).
bool writeAll(int fd, const uint8_t* data, size_t size);

}  // namespace zl_file
