// What the run has put in place and what it removed unfinished, kept for the words a run
// stopped by a signal ends with: exactly what stays and what went. Thread-safe.
#pragma once

#include <filesystem>
#include <string>

namespace run_record {

// output is complete at its destination.
void Kept(const std::filesystem::path& output);
// output was begun and removed unfinished (nothing of it at its destination).
void Removed(const std::filesystem::path& output);

// "the unfinished output was removed", "o.tif is complete and stays; the unfinished p.png was
// removed", "93 complete outputs stay; the 7 unfinished were removed", "nothing was written".
std::string Summary();

}  // namespace run_record
