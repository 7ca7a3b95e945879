#include "sdts/T_ReadFromSDTS.h"

#include <cfloat>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "iso8211/sc_Record.h"
#include "iso8211/sio_8211Converter.h"
#include "iso8211/sio_Exception.h"
#include "iso8211/sio_Reader.h"
#include "sdts/SDTSMessages.h"
#include "sdts/SDTSModule.h"

namespace {

// --- Conversion of one cell value to the element type ---------------------------------------
//
// Integers convert by value where T holds them; the narrow types keep the low 8 or 16 bits of
// the two's-complement pattern (read as signed for short), int the low 32 bits of a BUI32
// value. Floating-point values convert to the integer types truncated toward zero and
// saturated to the 32-bit signed range first (NaN gives 0), then keep their low bits the same
// way; to float they round to nearest, saturating to infinity beyond the float range.

int32_t saturateToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

unsigned char low8(uint32_t bits) {
    return static_cast<unsigned char>(bits & 0xFFu);
}

short low16(uint32_t bits) {
    const int v = static_cast<int>(bits & 0xFFFFu);
    return static_cast<short>(v >= 0x8000 ? v - 0x10000 : v);
}

int32_t low32(uint32_t bits) {
    return bits <= 0x7FFFFFFFu ? static_cast<int32_t>(bits)
                               : static_cast<int32_t>(static_cast<int64_t>(bits) - 0x100000000LL);
}

template <class T>
struct Convert;

template <>
struct Convert<float> {
    static float fromSigned(int32_t v) { return static_cast<float>(v); }
    static float fromUnsigned(uint32_t v) { return static_cast<float>(v); }
    static float fromSingle(float v) { return v; }
    static float fromDouble(double v) { return sdts::NarrowToFloat(v); }
};

template <>
struct Convert<double> {
    static double fromSigned(int32_t v) { return v; }
    static double fromUnsigned(uint32_t v) { return v; }
    static double fromSingle(float v) { return v; }
    static double fromDouble(double v) { return v; }
};

template <>
struct Convert<unsigned char> {
    static unsigned char fromSigned(int32_t v) { return low8(static_cast<uint32_t>(v)); }
    static unsigned char fromUnsigned(uint32_t v) { return low8(v); }
    static unsigned char fromSingle(float v) { return fromDouble(v); }
    static unsigned char fromDouble(double v) {
        return low8(static_cast<uint32_t>(saturateToInt32(v)));
    }
};

template <>
struct Convert<int> {
    static int fromSigned(int32_t v) { return v; }
    static int fromUnsigned(uint32_t v) { return low32(v); }
    static int fromSingle(float v) { return saturateToInt32(v); }
    static int fromDouble(double v) { return saturateToInt32(v); }
};

template <>
struct Convert<short> {
    static short fromSigned(int32_t v) { return low16(static_cast<uint32_t>(v)); }
    static short fromUnsigned(uint32_t v) { return low16(v); }
    static short fromSingle(float v) { return fromDouble(v); }
    static short fromDouble(double v) { return low16(static_cast<uint32_t>(saturateToInt32(v))); }
};

[[noreturn]] void throwReadError() {
    throw sio_Exception(sio_Exception::read_error, msgError_Read_Data);
}

// Stores the subfield's value in `cell` when it is one of the binary cell types; any other
// type leaves `cell` as it was.
template <class T>
void convertSubfield(const sc_Subfield& subfield, T& cell) {
    int32_t i = 0;
    uint32_t u = 0;
    float f = 0.0f;
    double d = 0.0;
    bool ok = true;
    switch (subfield.getSubfieldType()) {
        case sc_Subfield::BI8:
            if ((ok = subfield.getBI8(i))) cell = Convert<T>::fromSigned(i);
            break;
        case sc_Subfield::BI16:
            if ((ok = subfield.getBI16(i))) cell = Convert<T>::fromSigned(i);
            break;
        case sc_Subfield::BI24:
            if ((ok = subfield.getBI24(i))) cell = Convert<T>::fromSigned(i);
            break;
        case sc_Subfield::BI32:
            if ((ok = subfield.getBI32(i))) cell = Convert<T>::fromSigned(i);
            break;
        case sc_Subfield::BUI8:
            if ((ok = subfield.getBUI8(u))) cell = Convert<T>::fromUnsigned(u);
            break;
        case sc_Subfield::BUI16:
            if ((ok = subfield.getBUI16(u))) cell = Convert<T>::fromUnsigned(u);
            break;
        case sc_Subfield::BUI24:
            if ((ok = subfield.getBUI24(u))) cell = Convert<T>::fromUnsigned(u);
            break;
        case sc_Subfield::BUI32:
            if ((ok = subfield.getBUI32(u))) cell = Convert<T>::fromUnsigned(u);
            break;
        case sc_Subfield::BFP32:
            if ((ok = subfield.getBFP32(f))) cell = Convert<T>::fromSingle(f);
            break;
        case sc_Subfield::BFP64:
            if ((ok = subfield.getBFP64(d))) cell = Convert<T>::fromDouble(d);
            break;
        default:
            break;
    }
    if (!ok) throwReadError();
}

// Converts the "CVLS" entries of one decoded record into grd from index k on, reading the
// record in place. Every entry is one cell; with several subfields the last converted one
// stays in it.
template <class T>
void convertRecord(const sc_Record& record, const T* arrVoidVal, T* grd, T NoValue,
                   std::size_t capacity, std::size_t& k) {
    static const std::string cellValues = "CVLS";
    for (const sc_Field& field : record) {
        if (field.getMnemonic() != cellValues) continue;
        if (k >= capacity) throwReadError();
        T& cell = grd[k];
        for (const sc_Subfield& subfield : field) {
            convertSubfield(subfield, cell);
            if (arrVoidVal) {
                if (cell == arrVoidVal[0]) cell = NoValue;
                if (cell == arrVoidVal[1]) cell = NoValue;
            }
        }
        ++k;
    }
}

// The ten cell formats that DDSH "FMT" may name, with the bytes of one value on file.
struct CellFormatEntry {
    const char* name;
    int bytes;
};
constexpr CellFormatEntry kCellFormats[] = {{"BI8", 1},   {"BI16", 2},  {"BI24", 3},  {"BI32", 4},
                                            {"BUI8", 1},  {"BUI16", 2}, {"BUI24", 3}, {"BUI32", 4},
                                            {"BFP32", 4}, {"BFP64", 8}};

// The entry of kCellFormats that `fmt` names; null for any other text.
const CellFormatEntry* findCellFormat(const std::string& fmt) {
    for (const CellFormatEntry& entry : kCellFormats) {
        if (fmt == entry.name) return &entry;
    }
    return nullptr;
}

// The ten elevation converters of a call, and the one DDSH "FMT" names (null if none).
struct CellConverters {
    sio_8211Converter_BI8 bi8;
    sio_8211Converter_BI16 bi16;
    sio_8211Converter_BI24 bi24;
    sio_8211Converter_BI32 bi32;
    sio_8211Converter_BUI8 bui8;
    sio_8211Converter_BUI16 bui16;
    sio_8211Converter_BUI24 bui24;
    sio_8211Converter_BUI32 bui32;
    sio_8211Converter_BFP32 bfp32;
    sio_8211Converter_BFP64 bfp64;

    const sio_8211Converter* forFormat(const std::string& fmt) const {
        // In the order of kCellFormats.
        const sio_8211Converter* const all[] = {&bi8,   &bi16,  &bi24,  &bi32,  &bui8,
                                                &bui16, &bui24, &bui32, &bfp32, &bfp64};
        const CellFormatEntry* entry = findCellFormat(fmt);
        return entry ? all[entry - kCellFormats] : nullptr;
    }
};

// The DDSH "FMT" text; read_error when it is not text.
std::string readCellFormat(const std::wstring& pathAndBase) {
    std::string fmt;
    if (!getSubfieldByNames(pathAndBase + L"DDSH.DDF", "Data Dictionary/Schema", "FMT").getA(fmt)) {
        throwReadError();
    }
    return fmt;
}

// Both readers: every record (wholeModule) or rows RowBeg..RowEnd.
template <class T>
void readCells(const wchar_t* szPathAndBase, const T* arrVoidVal, T* grd, T NoValue,
               std::size_t capacity, bool wholeModule, int32_t RowBeg, int32_t RowEnd,
               std::size_t* written) {
    // No path names no module (an empty one would name files of the working directory).
    if (!szPathAndBase) throw sio_Exception(sio_Exception::cannot_open, "Couldn't open file ");
    const std::wstring pathAndBase = szPathAndBase;
    if (!grd) capacity = 0;

    const std::string fmt = readCellFormat(pathAndBase);
    const CellConverters converters;
    const sio_8211Converter* elevation = converters.forFormat(fmt);
    if (!elevation) {
        throw sio_Exception(sio_Exception::unknown_format, msgError_UnknownElevationFormat);
    }
    const sio_8211ConverterDictionary dictionary = {
        {"X", &converters.bi32}, {"Y", &converters.bi32}, {"ELEVATION", elevation}};

    std::ifstream in;
    if (!sdts::OpenModule(pathAndBase + L"CEL0.DDF", in)) {
        throw sio_Exception(sio_Exception::cannot_open, msgWarning_CanNotReadFile);
    }
    sio_8211Reader reader(in, &dictionary);
    sio_8211ForwardIterator it(reader);
    sc_Record record;
    std::size_t k = 0;
    // A record that does not decode completely would leave a short or shifted row.
    const auto convertCurrent = [&]() {
        if (!it.get(record)) throwReadError();
        convertRecord(record, arrVoidVal, grd, NoValue, capacity, k);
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
    for (int64_t row = RowBeg; row <= RowEnd; ++row) {
        if (row < 0 || !it) throwReadError();
        convertCurrent();
        ++it;
    }
    if (written) *written = k;
}

}  // namespace

float sdts::NarrowToFloat(double v) {
    if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
    if (std::fabs(v) <= FLT_MAX) return static_cast<float>(v);
    // Beyond FLT_MAX: round to nearest still gives FLT_MAX below half a unit past it.
    const double halfUnit = std::ldexp(1.0, 103);
    const float magnitude =
        std::fabs(v) < FLT_MAX + halfUnit ? FLT_MAX : std::numeric_limits<float>::infinity();
    return v < 0 ? -magnitude : magnitude;
}

template <class T>
void T_ReadDataFromSDTS(const wchar_t* szPathAndBase, const T* arrVoidVal, T* grd, T NoValue,
                        std::size_t capacity, std::size_t* written) {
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
    const CellFormatEntry* format = findCellFormat(readCellFormat(pathAndBase));
    if (!format) {
        throw sio_Exception(sio_Exception::unknown_format, msgError_UnknownElevationFormat);
    }
    std::ifstream in;
    if (!sdts::OpenModule(pathAndBase + L"CEL0.DDF", in)) {
        throw sio_Exception(sio_Exception::cannot_open, msgWarning_CanNotReadFile);
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) throwReadError();
    return static_cast<std::uint64_t>(size) / static_cast<std::uint64_t>(format->bytes);
}

#define SDTS_INSTANTIATE_READERS(T)                                                       \
    template void T_ReadDataFromSDTS<T>(const wchar_t*, const T*, T*, T, std::size_t,     \
                                        std::size_t*);                                    \
    template void T_ReadRowFromSDTS<T>(const wchar_t*, const T*, T*, T, int32_t, int32_t, \
                                       std::size_t, std::size_t*)

SDTS_INSTANTIATE_READERS(float);
SDTS_INSTANTIATE_READERS(double);
SDTS_INSTANTIATE_READERS(unsigned char);
SDTS_INSTANTIATE_READERS(int);
SDTS_INSTANTIATE_READERS(short);

#undef SDTS_INSTANTIATE_READERS
