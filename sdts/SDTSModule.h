// Module access for the transfer reader: wide module names to file-system names, the one
// routine that opens a module file, and the lookups that take fields and subfields out of a
// module. Each lookup opens the module, reads every data record in file order and closes it
// again; nothing is cached between calls.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "iso8211/sc_Field.h"
#include "iso8211/sc_Subfield.h"

namespace sdts {

// The UTF-8 form of a wide (UTF-32) path, as the file system names it. Code points that
// UTF-8 cannot carry (surrogates, values above U+10FFFF) become U+FFFD.
std::string ToFileSystemName(const std::wstring& path);

// Opens the module file `fileName` for binary input. When no regular file has exactly that
// name, the first regular file (in name order) of the same directory whose name matches it
// ignoring ASCII letter case is opened instead: transfers unpacked on a case-sensitive file
// system often carry lower-case names. True when `stream` is open and good.
bool OpenModule(const std::wstring& fileName, std::ifstream& stream);

}  // namespace sdts

// The first subfield `subfieldName` of the first field named `fieldName`. Throws
// sio_Exception not_found when that field lacks the subfield or no field has the name, and
// cannot_open when the module cannot be opened.
sc_Subfield getSubfieldByNames(const std::wstring& fileName, const std::string& fieldName,
                               const std::string& subfieldName);

// Appends every subfield `subfieldName` of every field named `fieldName` to
// `subfieldVector` and returns its size; throws not_found when the vector stays empty.
int getSubfieldVectorByNames(const std::wstring& fileName, const std::string& fieldName,
                             const std::string& subfieldName,
                             std::vector<sc_Subfield>& subfieldVector);

// Appends every field of mnemonic `mnemonic` to `fieldVector` and returns its size; throws
// not_found when the vector stays empty.
int getFieldVectorByMnemonic(const std::wstring& fileName, const std::string& mnemonic,
                             std::vector<sc_Field>& fieldVector);
