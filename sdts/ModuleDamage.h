// What is wrong with a module file the record reader could not read to its end, in plain words
// for the user, worked out from the file's own bytes once the reader has stopped.
#pragma once

#include <cstdint>
#include <string>

namespace sdts {

class ModuleFile;

// "" when the file's first bytes can begin an ISO 8211 module (a leader, as far as the file
// goes); else "not an ISO 8211 file (its first bytes are text)" or "(... are not an ISO 8211
// leader)". An empty file is "empty file (0 bytes)".
std::string NotIso8211Reason(const ModuleFile& file);

// The descriptive record could not be read: "empty file (0 bytes)", "not an ISO 8211 file (its
// first bytes are text)", "its descriptive record claims 600 bytes, the file has 300", ...
std::string DescribeUnreadableStart(const ModuleFile& file);

// Data record `index` (counted from 1), which starts at byte `offset`, could not be read:
// "record 2 claims 214 bytes from byte 300, past the end of the file at byte 400", ...
std::string DescribeBrokenRecord(const ModuleFile& file, uint64_t offset, long index);

// The system's words for a read that failed: "cannot be read: input/output error".
std::string DescribeReadError(int error);

// strerror(3) in lower case, as the program's messages quote the system ("no such file or
// directory").
std::string SystemText(int error);

}  // namespace sdts
