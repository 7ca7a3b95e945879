// The names of a transfer's files, as the input side tells them apart: module files (a
// prefix, a four-letter module name and the extension .DDF), the modules the import reads,
// and the archive names taken as input. Pure functions on names; nothing is opened.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Splits a module file name "8821CEL0.DDF" into prefix "8821" and module "CEL0"; false for a
// name that is not a prefix, four characters and the extension .DDF (in any case).
bool SplitModuleName(const std::string& fileName, std::string& prefix, std::string& module);

// The modules the import reads, without which a transfer cannot be imported (upper case).
const std::vector<std::string>& RequiredModules();
// Those and the modules it reads besides when they are there, for the file's metadata.
const std::vector<std::string>& ReadModules();

// True for the archive names taken as input: ending in .tar.gz, .tgz, .tar or .zip, in any
// case.
bool IsArchiveName(const std::filesystem::path& path);
