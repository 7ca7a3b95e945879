// Module access for the transfer reader: wide module names to file-system names, the one
// routine that opens a module file, a module's records decoded once, and the lookups that
// take fields and subfields out of a module. Each lookup given a file name opens the module,
// reads its data records in file order and closes it again; one given a decoded module runs
// on its records and opens nothing. Nothing is cached between calls.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "iso8211/sc_Field.h"
#include "iso8211/sc_Record.h"
#include "iso8211/sc_Subfield.h"

namespace sdts {

// The bytes of a wide (UTF-32) path, as the file system names it (base::WideToBytes: the lone
// surrogates U+DC80..U+DCFF give back the bytes they stand for; other values UTF-8 cannot
// carry become U+FFFD).
std::string ToFileSystemName(const std::wstring& path);

// Opens the module file `fileName` for binary input. When no regular file has exactly that
// name, the first regular file (in name order) of the same directory whose name matches it
// ignoring ASCII letter case is opened instead: transfers unpacked on a case-sensitive file
// system often carry lower-case names. Never waits: a FIFO, device or socket of that name is
// not opened. True when `stream` is open and good.
bool OpenModule(const std::wstring& fileName, std::ifstream& stream);

// `text` without its trailing blanks (spaces); a text of blanks only gives the empty text.
std::string TrimTrailingBlanks(const std::string& text);

// Every data record of a module, in file order, each as the record reader delivered it (a
// record that did not decode completely is kept as it came), read in one pass; the file is
// closed once read.
class DecodedModule {
public:
    // Whether the records' text forms (texts()) are decoded too.
    enum class Texts { skipped, kept };

    // Throws sio_Exception cannot_open "Couldn't open file " when the module cannot be opened.
    explicit DecodedModule(const std::wstring& fileName, Texts texts = Texts::skipped);

    const std::vector<sc_Record>& records() const { return records_; }
    // With Texts::kept, the same records with their character subfields as unconverted text
    // (type A), field for field and subfield for subfield beside records(); empty otherwise.
    const std::vector<sc_Record>& texts() const { return texts_; }

private:
    std::vector<sc_Record> records_;
    std::vector<sc_Record> texts_;
};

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

// The same lookups on the records of a module read before (DecodedModule::records() or
// texts()); they open nothing and throw only not_found.
sc_Subfield getSubfieldByNames(const std::vector<sc_Record>& records, const std::string& fieldName,
                               const std::string& subfieldName);
int getSubfieldVectorByNames(const std::vector<sc_Record>& records, const std::string& fieldName,
                             const std::string& subfieldName,
                             std::vector<sc_Subfield>& subfieldVector);
int getFieldVectorByMnemonic(const std::vector<sc_Record>& records, const std::string& mnemonic,
                             std::vector<sc_Field>& fieldVector);
