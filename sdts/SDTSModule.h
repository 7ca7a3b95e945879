// Module access for the transfer reader: wide module names to file-system names, the one
// routine that opens a module file, a module's records decoded once, and the lookups that
// take fields and subfields out of a module. Each lookup given a file name opens the module,
// reads its data records in file order and closes it again; one given a decoded module runs
// on its records and opens nothing. Nothing is cached between calls.
//
// Every failure that concerns one module is a ModuleError (an sio_Exception of the type and
// message the lookups give): it names the module's file and says in plain words what is
// missing or damaged in it, down to the record at which the reader had to stop.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "iso8211/sc_Field.h"
#include "iso8211/sc_Record.h"
#include "iso8211/sc_Subfield.h"
#include "sdts/ModuleError.h"
#include "sdts/ModuleFile.h"

namespace sdts {

// The bytes of a wide (UTF-32) path, as the file system names it (base::WideToBytes: the lone
// surrogates U+DC80..U+DCFF give back the bytes they stand for; other values UTF-8 cannot
// carry become U+FFFD).
std::string ToFileSystemName(const std::wstring& path);

// The file name part of a module path, for the user ("8821CEL0.DDF"). A drive with no
// directory after it ("C:8821CEL0.DDF") stays in the name: nothing separates it from the file's
// own name.
std::string ModuleFileName(const std::wstring& path);

// Opens the module file `fileName` for binary input through the file system layer (under a
// confined directory, an archive's unpacked tree, beneath it: base::ConfinedDirectory). When no
// regular file has exactly that name, the first regular file (in name order) of the same
// directory whose name matches it ignoring ASCII letter case is opened instead: transfers
// unpacked on a case-sensitive file system often carry lower-case names. Never waits: a FIFO,
// device or socket of that name is not opened. True when `file` is open; false with errno
// saying why (EISDIR, ENXIO for what is not a regular file, EXDEV for a link leading out of its
// confined directory).
bool OpenModule(const std::wstring& fileName, ModuleFile& file);

// Why a module could not be opened, errno's words for the user: "no such file or directory",
// "is a directory", "is a link leading out of the directory the transfer is read in", ...
std::string OpenFailureReason(int error);

// The cannot_open ModuleError for fileName, OpenModule having failed with error:
// message "Couldn't open file ".
ModuleError CannotOpenModule(const std::wstring& fileName, int error);

// `text` without its trailing blanks (spaces); a text of blanks only gives the empty text.
std::string TrimTrailingBlanks(const std::string& text);

// Every data record of a module, in file order, each as the record reader delivered it (a
// record that did not decode completely is kept as it came), read in one pass; the file is
// closed once read.
class DecodedModule {
public:
    // Whether the records' text forms (texts()) are decoded too.
    enum class Texts { skipped, kept };

    // Throws ModuleError cannot_open "Couldn't open file " when the module cannot be opened.
    explicit DecodedModule(const std::wstring& fileName, Texts texts = Texts::skipped);

    const std::vector<sc_Record>& records() const { return records_; }
    // With Texts::kept, the same records with their character subfields as unconverted text
    // (type A), field for field and subfield for subfield beside records(); empty otherwise.
    const std::vector<sc_Record>& texts() const { return texts_; }
    // The module's file name ("8821XREF.DDF").
    const std::string& fileName() const { return fileName_; }
    // Why the reader stopped before the end of the file ("record 2 claims ..."); "" when it
    // read every record.
    const std::string& damage() const { return damage_; }

    // Runs lookup, a lookup on this module's records, and gives its result; a not_found it
    // throws comes out as a ModuleError naming this module and saying what is missing, or
    // what damage stopped the reader before it.
    template <class Lookup>
    auto lookUp(Lookup lookup) const -> decltype(lookup()) {
        try {
            return lookup();
        } catch (const sio_Exception& e) {
            throw blame(e);
        }
    }
    // e as a ModuleError about this module.
    ModuleError blame(const sio_Exception& e) const;

private:
    std::vector<sc_Record> records_;
    std::vector<sc_Record> texts_;
    std::string fileName_;
    std::string damage_;
};

}  // namespace sdts

// The first subfield `subfieldName` of the first field named `fieldName`. Throws
// not_found when that field lacks the subfield or no field has the name, and cannot_open
// when the module cannot be opened (ModuleErrors naming the module).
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
// texts()); they open nothing and throw only not_found (a ModuleError that names no module
// yet: DecodedModule::lookUp names it).
sc_Subfield getSubfieldByNames(const std::vector<sc_Record>& records, const std::string& fieldName,
                               const std::string& subfieldName);
int getSubfieldVectorByNames(const std::vector<sc_Record>& records, const std::string& fieldName,
                             const std::string& subfieldName,
                             std::vector<sc_Subfield>& subfieldVector);
int getFieldVectorByMnemonic(const std::vector<sc_Record>& records, const std::string& mnemonic,
                             std::vector<sc_Field>& fieldVector);
