/*
 * add and find build the same key with stat, so different spellings of one file meet in one map
 * entry.
 */
#include "tools/input/InputFiles.h"

#include <sys/stat.h>

#include "tools/input/TransferDiscovery.h"

namespace fs = std::filesystem;

void InputFiles::add(const fs::path& file) {
    struct stat st {};
    // emplace keeps the first path when a later one reaches the same file.
    if (::stat(file.c_str(), &st) == 0) files_.emplace(std::make_pair(st.st_dev, st.st_ino), file);
}

void InputFiles::addTransfer(const Transfer& transfer) {
    for (const std::string& module : transfer.modules)
        add(transfer.directory / module);
}

const fs::path* InputFiles::find(const fs::path& path) const {
    struct stat st {};
    // An output not yet created fails here and matches no input.
    if (::stat(path.c_str(), &st) != 0) return nullptr;
    const auto it = files_.find({st.st_dev, st.st_ino});
    return it == files_.end() ? nullptr : &it->second;
}
