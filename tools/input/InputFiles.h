// The files a run reads, known by identity (device and inode), so that an output that is one
// of them is refused before anything is written, whatever path, symbolic link or hard link
// names it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <utility>

struct Transfer;

class InputFiles {
public:
    // Adds the file (links followed); a path that names nothing is passed over.
    void add(const std::filesystem::path& file);
    // Adds every module file of the transfer.
    void addTransfer(const Transfer& transfer);

    // The input (as it was added) that path names, following links; null when none.
    const std::filesystem::path* find(const std::filesystem::path& path) const;

private:
    std::map<std::pair<dev_t, ino_t>, std::filesystem::path> files_;
};
