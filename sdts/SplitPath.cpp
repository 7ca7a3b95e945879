/*
 * Cuts a module's path into drive, directory, name and extension without touching the file system,
 * and derives from them the prefix that a transfer's module names are appended to.
 */
#include "sdts/SplitPath.h"

namespace {

bool isSeparator(wchar_t c) {
    return c == L'/' || c == L'\\';
}

bool isAsciiLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

}  // namespace

SplitPathParts SplitPath(const std::wstring& path) {
    SplitPathParts parts;
    std::wstring::size_type pos = 0;
    if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == L':') {
        parts.drive = path.substr(0, 2);
        pos = 2;
    }
    std::wstring::size_type nameStart = pos;
    for (std::wstring::size_type i = pos; i < path.size(); ++i) {
        if (isSeparator(path[i])) nameStart = i + 1;
    }
    parts.dir = path.substr(pos, nameStart - pos);
    const std::wstring name = path.substr(nameStart);
    // Only the name is searched, so a dot in a directory starts no extension; the name ".DDF"
    // gives an empty fname.
    const std::wstring::size_type dot = name.rfind(L'.');
    if (dot == std::wstring::npos) {
        parts.fname = name;
    } else {
        parts.fname = name.substr(0, dot);
        parts.ext = name.substr(dot);
    }
    return parts;
}

namespace sdts {

// "C:\data\1107CEL0.DDF" has the fname "1107CEL0" and gives "C:\data\1107".
bool FormPathAndBase(const std::wstring& modulePath, std::wstring& pathAndBase) {
    const SplitPathParts parts = SplitPath(modulePath);
    pathAndBase.clear();
    // Tested before the subtraction below, which is unsigned and would wrap for a shorter name.
    if (parts.fname.size() < 4) return false;
    // The directory always ends with its separator (or is empty), so drive + dir is the
    // rebuilt path the prefix is appended to.
    pathAndBase = parts.drive + parts.dir + parts.fname.substr(0, parts.fname.size() - 4);
    return true;
}

}  // namespace sdts
