// The output file of one import, written first into a private directory beside its final
// place and moved there only when complete. A failed or interrupted import so leaves nothing
// at the destination, an existing file there stays as it was until the new one replaces it,
// and whatever the import leaves beside its output (temporary files of the reprojection)
// goes with the directory.
#pragma once

#include <filesystem>
#include <string>

#include "tools/TempDirectory.h"

class StagedOutput {
public:
    // Throws ToolError when destination is a directory, when it exists and overwrite is
    // false, or when its directory is missing or not writable.
    StagedOutput(const std::filesystem::path& destination, bool overwrite);

    const std::filesystem::path& destination() const { return destination_; }
    // Where the import writes.
    const std::filesystem::path& stagedPath() const { return staged_; }

    // Moves the finished file, and any side files GDAL keeps beside it, to the destination.
    // Throws ToolError when the destination appeared meanwhile (and overwrite is false) or
    // the move fails.
    void commit();

    // text with the staged path replaced by the destination, for messages.
    std::string describe(const std::string& text) const;

private:
    std::filesystem::path destination_;
    bool overwrite_;
    TempDirectory directory_;
    std::filesystem::path staged_;
};

// Throws ToolError when destination cannot take a new file: it is a directory, it exists and
// overwrite is false, or its directory is missing or not writable.
void CheckDestination(const std::filesystem::path& destination, bool overwrite);
