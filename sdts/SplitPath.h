// SplitPath: the one path-splitting routine of the transfer reader, and the path-and-base
// formed from it.
#pragma once

#include <string>

struct SplitPathParts {
    std::wstring drive;  // "C:" for a letter and a colon at the start, else empty
    std::wstring dir;    // up to and including the last '/' or '\'
    std::wstring fname;  // the name without its extension
    std::wstring ext;    // from the last dot of the name, dot included; may be empty
};

// Splits a path the way the original platform's splitter does, taking both '/' and '\' as
// separators: drive + dir + fname + ext gives the path back.
SplitPathParts SplitPath(const std::wstring& path);

namespace sdts {

// The path-and-base of the transfer that holds the module file `modulePath`: its drive and
// directory as the path gives them, followed by its base name without the last four
// characters (the module name). False, with `pathAndBase` empty, when the base name is
// shorter than four characters.
bool FormPathAndBase(const std::wstring& modulePath, std::wstring& pathAndBase);

}  // namespace sdts
