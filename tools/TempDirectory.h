// A private directory that is removed, with everything in it, when its owner goes away.
#pragma once

#include <filesystem>
#include <string>

class TempDirectory {
public:
    // Makes a new directory named prefix + six random characters inside parent, readable
    // only by the user (mkdtemp). Throws ToolError when it cannot be made.
    TempDirectory(const std::filesystem::path& parent, const std::string& prefix);
    // In the system's temporary directory ($TMPDIR, else /tmp).
    explicit TempDirectory(const std::string& prefix);
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
