// What the cell readers share: the cell format of a transfer (DDSH "FMT") and its binary
// kind, the converter dictionary of the cell module, and the conversion of decoded cell
// values to the element types. For the readers of this directory only.
//
// Failures throw sio_Exception: read_error "Error during reading data" for a format that is
// not text or a value that does not convert, unknown_format "Unknown elevation format " for a
// format that names no binary kind, and the lookup's own errors for an unreadable DDSH.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "iso8211/sc_Record.h"
#include "iso8211/sio_8211BinaryKindTable.h"
#include "iso8211/sio_8211ConverterKinds.h"
#include "iso8211/sio_Exception.h"
#include "iso8211/sio_Utils.h"
#include "sdts/NarrowToFloat.h"
#include "sdts/SDTSMessages.h"

namespace sdts {

// The DDSH "FMT" text of the transfer.
std::string ReadCellFormatText(const std::wstring& pathAndBase);

// The binary kind `fmt` names.
const sio_8211BinaryKind& CellKind(const std::string& fmt);

// The cell module's dictionary: "X" and "Y" BI32, "ELEVATION" the cell kind's converter.
sio_8211ConverterDictionary CellDictionary(const sio_8211BinaryKind& kind);

namespace cells {

// --- Conversion of one cell value to the element type ---------------------------------------
//
// Integers convert by value where T holds them; the narrow types keep the low 8 or 16 bits of
// the two's-complement pattern (read as signed for short), int the low 32 bits of a BUI32
// value. Floating-point values convert to the integer types truncated toward zero and
// saturated to the 32-bit signed range first (NaN gives 0), then keep their low bits the same
// way; to float they round to nearest, saturating to infinity beyond the float range.

inline int32_t saturateToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

inline unsigned char low8(uint32_t bits) {
    return static_cast<unsigned char>(bits & 0xFFu);
}

inline short low16(uint32_t bits) {
    const int v = static_cast<int>(bits & 0xFFFFu);
    return static_cast<short>(v >= 0x8000 ? v - 0x10000 : v);
}

inline int32_t low32(uint32_t bits) {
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
    static float fromDouble(double v) { return NarrowToFloat(v); }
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

// Stores the subfield's value in `cell` when it is one of the binary kinds (a case for each
// row of sio_8211BinaryKindTable.h, through its family's conversion); any other type leaves
// `cell` as it was.
template <class T>
void ConvertSubfield(const sc_Subfield& subfield, T& cell) {
    bool ok = true;
    switch (subfield.getSubfieldType()) {
#define SDTS_CONVERT_CELL_KIND(NAME, TYPE, BYTES, FAMILY, LO, HI, NAMED)      \
    case sc_Subfield::NAME: {                                                 \
        SIO_8211_VALUE_##FAMILY v{};                                          \
        if ((ok = subfield.get##NAME(v))) cell = Convert<T>::from##FAMILY(v); \
        break;                                                                \
    }
        SIO_8211_BINARY_KINDS(SDTS_CONVERT_CELL_KIND)
#undef SDTS_CONVERT_CELL_KIND
        default:
            break;
    }
    if (!ok) throw sio_Exception(sio_Exception::read_error, msgError_Read_Data);
}

// Converts the "CVLS" entries of one decoded record into grd from index k on, reading the
// record in place. Every entry is one cell; with several subfields the last converted one
// stays in it.
template <class T>
void ConvertRecord(const sc_Record& record, const T* arrVoidVal, T* grd, T NoValue,
                   std::size_t capacity, std::size_t& k) {
    static const std::string cellValues = "CVLS";
    for (const sc_Field& field : record) {
        if (field.getMnemonic() != cellValues) continue;
        if (k >= capacity) throw sio_Exception(sio_Exception::read_error, msgError_Read_Data);
        T& cell = grd[k];
        for (const sc_Subfield& subfield : field) {
            ConvertSubfield(subfield, cell);
            if (arrVoidVal) {
                if (cell == arrVoidVal[0]) cell = NoValue;
                if (cell == arrVoidVal[1]) cell = NoValue;
            }
        }
        ++k;
    }
}

}  // namespace cells

}  // namespace sdts
