// A module file whose path is too long for the transfer reader (which takes a path-and-base of at
// most 511 wide characters) is handed to it by a short name instead: its directory held open
// and named by the descriptor ("/proc/self/fd/7/8821CEL0.DDF"), so that paths up to the
// system's own limit work. The reader opens the transfer's files beneath that directory
// (base::ConfinedDirectory). Messages name the files as they are: DescribeShortNames turns the
// short names back into the paths they stand for.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tools/base/FileDescriptor.h"

namespace base {
class ConfinedDirectory;
}  // namespace base

class ShortPath {
public:
    // The path to give the reader for moduleFile: moduleFile itself when short enough (or when
    // its directory cannot be opened: the reader then says the path is too long).
    explicit ShortPath(const std::filesystem::path& moduleFile);
    ~ShortPath();
    ShortPath(const ShortPath&) = delete;
    ShortPath& operator=(const ShortPath&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    FileDescriptor directory_;
    std::string name_;  // "/proc/self/fd/N", while registered
    std::unique_ptr<base::ConfinedDirectory> confined_;
};

// text with every short name of a live ShortPath's directory ("/proc/self/fd/7/") replaced by
// the directory's own path.
std::string DescribeShortNames(const std::string& text);
