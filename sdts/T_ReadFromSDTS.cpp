/*
 * Turns the cell records of a transfer into a flat array of T, and bounds how many cells the
 * module could hold. Both template readers go through readCells, which first gets the binary
 * format from the DDSH module, then opens the cell module and decodes its records with a
 * dictionary built for that format. One running index links the records, so each continues in the
 * array where the one before ended. The capacity query takes the same first two steps but decodes
 * no record.
 */
#include "sdts/T_ReadFromSDTS.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "iso8211/sc_Record.h"
#include "iso8211/sio_Exception.h"
#include "iso8211/sio_Reader.h"
#include "sdts/CellValues.h"
#include "sdts/ModuleFile.h"
#include "sdts/SDTSMessages.h"
#include "sdts/SDTSModule.h"

namespace {

[[noreturn]] void throwReadError() {
    throw sio_Exception(sio_Exception::read_error, msgError_Read_Data);
}

// The cell format of the transfer's DDSH module; its failures name the module.
const sio_8211BinaryKind& cellKindOf(const std::wstring& pathAndBase) {
    // Formed ahead of both try blocks because the handlers of each need it to name the module.
    const std::string ddsh = sdts::ModuleFileName(pathAndBase + L"DDSH.DDF");
    std::string fmt;
    try {
        fmt = sdts::ReadCellFormatText(pathAndBase);
    } catch (const sdts::ModuleError&) {
        // A ModuleError already names its module and reason, so it passes unchanged. This handler
        // has to stay ahead of the next one, which would also catch it, as a ModuleError is an
        // sio_Exception, and replace its reason.
        throw;
    } catch (const sio_Exception& e) {
        throw sdts::ModuleError(e.type, e.message, "the cell format (FMT) is not text", ddsh);
    }
    try {
        return sdts::CellKind(fmt);
    } catch (const sio_Exception& e) {
        throw sdts::ModuleError(e.type, e.message,
                                "the cell format \"" + fmt + "\" is not one of the binary formats",
                                ddsh);
    }
}

// Opens the transfer's cell module into file; its failure names the module and why.
void openCells(const std::wstring& pathAndBase, sdts::ModuleFile& file) {
    if (sdts::OpenModule(pathAndBase + L"CEL0.DDF", file)) return;
    // Copied at once, since the string building below may change errno.
    const int error = errno;
    throw sdts::ModuleError(sio_Exception::cannot_open, msgWarning_CanNotReadFile,
                            "cannot be opened: " + sdts::OpenFailureReason(error),
                            sdts::ModuleFileName(pathAndBase + L"CEL0.DDF"), error);
}

// Both readers: every record (wholeModule) or rows RowBeg..RowEnd.
template <class T>
void readCells(const wchar_t* szPathAndBase, const T* arrVoidVal, T* grd, T NoValue,
               std::size_t capacity, bool wholeModule, int32_t RowBeg, int32_t RowEnd,
               std::size_t* written) {
    // No path names no module (an empty one would name files of the working directory).
    if (!szPathAndBase) throw sio_Exception(sio_Exception::cannot_open, "Couldn't open file ");
    const std::wstring pathAndBase = szPathAndBase;
    // With no array, the first cell to be stored throws read_error, while a module or row range
    // without cells still succeeds.
    if (!grd) capacity = 0;

    const sio_8211ConverterDictionary dictionary = sdts::CellDictionary(cellKindOf(pathAndBase));

    sdts::ModuleFile file;
    openCells(pathAndBase, file);
    sio_8211Reader reader(file.stream(), &dictionary);
    sio_8211ForwardIterator it(reader);
    sc_Record record;
    // Index of the next free element of grd, shared by all converted records; on success it is
    // also the count reported through written, which a throw leaves untouched.
    std::size_t k = 0;
    // A record that does not decode completely would leave a short or shifted row.
    const auto convertCurrent = [&]() {
        if (!it.get(record)) throwReadError();
        sdts::cells::ConvertRecord(record, arrVoidVal, grd, NoValue, capacity, k);
    };

    if (wholeModule) {
        for (; it; ++it)
            convertCurrent();
        if (written) *written = k;
        return;
    }
    // The skipped records are read, not decoded.
    for (int32_t skipped = 0; skipped < RowBeg && it; ++skipped)
        ++it;
    // RowBeg 2 and RowEnd 4 skip two records and convert three. The 64-bit counter lets the loop
    // end when RowEnd is INT32_MAX, where ++row would overflow an int32_t.
    for (int64_t row = RowBeg; row <= RowEnd; ++row) {
        // A negative RowBeg skips nothing and fails here on its first row, unless the range is
        // empty.
        if (row < 0 || !it) throwReadError();
        convertCurrent();
        ++it;
    }
    if (written) *written = k;
}

}  // namespace

template <class T>
void T_ReadDataFromSDTS(const wchar_t* szPathAndBase, const T* arrVoidVal, T* grd, T NoValue,
                        std::size_t capacity, std::size_t* written) {
    // The row bounds 0 and -1 are placeholders, not read when wholeModule is true.
    readCells(szPathAndBase, arrVoidVal, grd, NoValue, capacity, true, 0, -1, written);
}

template <class T>
void T_ReadRowFromSDTS(const wchar_t* szPathAndBase, const T* arrVoidVal, T* grd, T NoValue,
                       int32_t RowBeg, int32_t RowEnd, std::size_t capacity, std::size_t* written) {
    readCells(szPathAndBase, arrVoidVal, grd, NoValue, capacity, false, RowBeg, RowEnd, written);
}

std::uint64_t CellModuleCapacity(const wchar_t* szPathAndBase) {
    if (!szPathAndBase) throw sio_Exception(sio_Exception::cannot_open, "Couldn't open file ");
    const std::wstring pathAndBase = szPathAndBase;
    const sio_8211BinaryKind& format = cellKindOf(pathAndBase);
    sdts::ModuleFile file;
    openCells(pathAndBase, file);
    // Rounds down: 1001 bytes at 2 bytes a cell give 500.
    return file.size() / static_cast<std::uint64_t>(format.bytes);
}

#define SDTS_INSTANTIATE_READERS(T)                                                       \
    template void T_ReadDataFromSDTS<T>(const wchar_t*, const T*, T*, T, std::size_t,     \
                                        std::size_t*);                                    \
    template void T_ReadRowFromSDTS<T>(const wchar_t*, const T*, T*, T, int32_t, int32_t, \
                                       std::size_t, std::size_t*)

// The template bodies are visible only in this source file, so a caller using a type not listed
// here compiles but does not link.
SDTS_INSTANTIATE_READERS(float);
SDTS_INSTANTIATE_READERS(double);
SDTS_INSTANTIATE_READERS(unsigned char);
SDTS_INSTANTIATE_READERS(int);
SDTS_INSTANTIATE_READERS(short);

#undef SDTS_INSTANTIATE_READERS
