// Inputs that are no regular file nor directory (FIFOs, devices, sockets): reading one could
// wait for ever, so they are refused before they are opened.
#pragma once

#include <filesystem>
#include <string>

// "is a FIFO (named pipe), not a regular file" (a character device, a block device, a socket)
// for a file mode of that kind; "" for a regular file, a directory or a symbolic link. Inputs
// of those kinds are refused before they are opened: reading one could wait for ever.
std::string SpecialFileText(unsigned mode);

// Throws ToolError ("PATH: is a FIFO (named pipe), not a regular file") when path, links
// followed, is neither a regular file nor a directory: an input the program would wait on.
// A path that names nothing passes (the caller says so in its own words).
void RefuseSpecialFile(const std::filesystem::path& path);
