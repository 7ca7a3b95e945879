// The output file of one import, written first into a private directory beside its final
// place and moved there only when complete. A failed or interrupted import so leaves nothing
// at the destination, an existing file there stays as it was until the new one replaces it,
// and whatever the import leaves beside its output (temporary files of the reprojection)
// goes with the directory (a batch's shared one when the batch ends). Without overwrite the
// move itself refuses a file that appeared at the destination meanwhile, so no interleaving
// of two runs can replace one's output by the other's. The import works in the directory
// through its descriptor (TempDirectory::reference()): renaming the destination's directory
// meanwhile neither sends its files elsewhere nor leaves the private directory behind.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/base/ToolError.h"
#include "tools/input/TempDirectory.h"

class InputFiles;

// The destination is taken: it existed when checked without overwrite (CheckDestination), or
// it appeared while the import ran (MoveNoReplace). A run that skips existing outputs counts
// it as one.
class OutputExists : public ToolError {
public:
    using ToolError::ToolError;
};

// One private directory that the outputs of a batch into one directory share, instead of one
// made, marked, emptied and removed for each import. Made by the first output that needs it,
// removed with everything in it when it goes away. Thread-safe.
class StagingArea {
public:
    explicit StagingArea(std::filesystem::path parent) : parent_(std::move(parent)) {}

    // The directory, made on the first call; throws DestinationError, as StagedOutput does,
    // when it cannot be made (and again on the next call).
    TempDirectory& directory();
    // A number no other output of the area has: the staged names are kept apart by it, since
    // two outputs of a batch may come to the same name (one that appeared meanwhile).
    unsigned long nextSerial() { return ++serial_; }

private:
    const std::filesystem::path parent_;
    std::mutex mutex_;
    std::unique_ptr<TempDirectory> directory_;
    std::atomic<unsigned long> serial_{0};
};

class StagedOutput {
public:
    // Checks the destination (CheckDestination), then makes the private directory beside
    // it, or takes area's (which must be beside it). Throws ToolError when the check fails,
    // DestinationError when the destination's directory cannot be written in or the private
    // directory cannot be made there.
    StagedOutput(const std::filesystem::path& destination, bool overwrite, const InputFiles* inputs,
                 StagingArea* area = nullptr);
    // In a shared area, removes what the output left there unless it was committed; a
    // private directory goes with everything in it.
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    const std::filesystem::path& destination() const { return destination_; }
    // Where the import writes: the destination's name in the private directory, reached
    // through the directory's descriptor.
    const std::filesystem::path& stagedPath() const { return staged_; }
    // The private directory, reached likewise: where the import's other files go.
    const std::filesystem::path& directory() const { return directory_->reference(); }

    // Moves the finished file, and any side files GDAL keeps beside it, to the destination.
    // Throws ToolError when the destination appeared meanwhile (and overwrite is false) or
    // the move fails, DestinationError when the destination's directory is gone; the
    // destination is then as it was.
    void commit();

    // text with the staged path, and any other file of the private directory (the
    // reprojection's and the mosaic's own files), replaced by the destination, and the private
    // directory itself by the destination's directory, for messages.
    std::string describe(const std::string& text) const;

    // The real reason when the destination's directory was removed or renamed since the
    // private directory was made in it (writing there then fails in odd words: EPERM for a
    // nameless file, ENOENT for a rename): "DIR: was removed or renamed while the run went on";
    // "" while it is still where it was.
    std::string destinationGone() const;

private:
    // The staged file and the side files named after it (staged name + ".").
    void removeStaged() noexcept;

    std::filesystem::path destination_;
    bool overwrite_;
    std::unique_ptr<TempDirectory> own_;  // null in a shared area
    TempDirectory* directory_ = nullptr;  // own_ or the area's
    std::filesystem::path staged_;
    bool committed_ = false;
};

// Throws ToolError when destination cannot take a new file: it is one of the inputs (when
// inputs is set), a directory or another kind of file than a regular one, it exists and
// overwrite is false (OutputExists); DestinationError when its directory exists but is not
// writable. A missing directory passes: OutputDirectory makes it.
void CheckDestination(const std::filesystem::path& destination, bool overwrite,
                      const InputFiles* inputs);

// "DESTINATION: exists already; add --overwrite to replace it" followed by orElse (another
// way out, ", or ...").
std::string ExistsAlreadyText(const std::filesystem::path& destination,
                              const std::string& orElse = "");

// Moves the file from to the name to in one step that fails when to exists (renameat2 with
// RENAME_NOREPLACE; where the file system lacks it, a hard link then the removal of from).
// Throws ToolError naming to: OutputExists ("appeared while the import ran") when it exists,
// else the system's reason. On failure both names are as they were.
void MoveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// The directory an output goes into, made with its missing parents when it does not exist.
// The directories it made are removed again when it goes away if they are empty then, so a
// run that failed or was interrupted leaves no empty directory behind, and one that wrote an
// output keeps it.
class OutputDirectory {
public:
    // Throws ToolError, naming the directory and the system's reason, when it cannot be made
    // or the path exists and is not a directory.
    explicit OutputDirectory(const std::filesystem::path& directory);
    ~OutputDirectory();
    OutputDirectory(const OutputDirectory&) = delete;
    OutputDirectory& operator=(const OutputDirectory&) = delete;

    // The directory made by this object (the outermost one made); empty when it existed.
    std::filesystem::path made() const {
        return made_.empty() ? std::filesystem::path() : made_.front();
    }

private:
    void removeEmpty() noexcept;

    std::vector<std::filesystem::path> made_;  // outermost first
};
