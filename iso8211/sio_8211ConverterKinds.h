// The subfield converter kinds: one shared converter of each of the fourteen kinds, and the
// table of the binary kinds (name, bytes per value, value range, converter), made from the one
// list of them (sio_8211BinaryKindTable.h), which every reader, writer and dump of binary
// values asks instead of keeping a list of its own.
//
// The converters hold no state and are constant-initialised objects of static storage: they
// are usable from any static initialiser and any thread, without a lock, for the whole
// program. Nothing here can fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "iso8211/sio_8211Converter.h"
#include "iso8211/sio_Utils.h"

// Character kinds; the format-controls parser gives them to A, I, R and S subfields.
extern const sio_8211Converter_A _A_converter;
extern const sio_8211Converter_I _I_converter;
extern const sio_8211Converter_R _R_converter;
extern const sio_8211Converter_S _S_converter;

// Binary kinds; a reader's converter dictionary gives them to B subfields by label.
#define SIO_8211_BINARY_CONVERTER_OBJECT(NAME, TYPE, BYTES, FAMILY, LO, HI, NAMED) \
    extern const sio_8211Converter_##NAME _##NAME##_converter;
SIO_8211_BINARY_KINDS(SIO_8211_BINARY_CONVERTER_OBJECT)
#undef SIO_8211_BINARY_CONVERTER_OBJECT

// One binary kind.
struct sio_8211BinaryKind {
    const char* name;  // "BI16"; also the SDTS cell format text (DDSH "FMT")
    int type;          // its sc_Subfield::SubfieldType
    int bytes;         // bytes per value on file
    bool isReal;       // IEEE floating point; otherwise a two's-complement or unsigned integer
    double lo, hi;     // the integer range a value saturates to (unused for the real kinds)
    bool named;        // an SDTS raster header names the format by its text
    const sio_8211Converter* converter;
};

// In the order of the list, which is that of their subfield types.
inline constexpr sio_8211BinaryKind sio_8211BinaryKinds[] = {
#define SIO_8211_BINARY_KIND_ROW(NAME, TYPE, BYTES, FAMILY, LO, HI, NAMED) \
    {#NAME, TYPE, BYTES, SIO_8211_REAL_##FAMILY, LO, HI, NAMED, &_##NAME##_converter},
    SIO_8211_BINARY_KINDS(SIO_8211_BINARY_KIND_ROW)
#undef SIO_8211_BINARY_KIND_ROW
};

// The list's promises, checked where it is read.
constexpr bool sio_8211BinaryKindsInOrder() {
    for (size_t i = 1; i < sizeof sio_8211BinaryKinds / sizeof sio_8211BinaryKinds[0]; ++i) {
        if (sio_8211BinaryKinds[i].type <= sio_8211BinaryKinds[i - 1].type) return false;
    }
    return true;
}
static_assert(sio_8211BinaryKindsInOrder(), "the binary kinds are listed in their types' order");
#define SIO_8211_BINARY_KIND_CHECK(NAME, TYPE, BYTES, FAMILY, LO, HI, NAMED)                     \
    static_assert(SIO_8211_REAL_##FAMILY ? BYTES == sizeof(SIO_8211_VALUE_##FAMILY)              \
                                         : BYTES <= sizeof(SIO_8211_VALUE_##FAMILY),             \
                  #NAME ": the width fits the family's value");                                  \
    static_assert(SIO_8211_REAL_##FAMILY || HI - LO + 1.0 == double(uint64_t(1) << (8 * BYTES)), \
                  #NAME ": the range is that of the width");
SIO_8211_BINARY_KINDS(SIO_8211_BINARY_KIND_CHECK)
#undef SIO_8211_BINARY_KIND_CHECK

// The binary kind named exactly (case-sensitive) `name`; null for any other text.
const sio_8211BinaryKind* sio_8211FindBinaryKind(const std::string& name);

// The kind name of one of the fourteen shared converters ("A" ... "S", "BI8" ... "BFP64");
// null for any other converter.
const char* sio_8211ConverterKindName(const sio_8211Converter* converter);

// Writes "key : KIND\n" for every entry of a converter dictionary, KIND naming the shared
// converter it points at, or "unknown" for any other converter.
void sio_8211DumpConverterDictionary(const sio_8211ConverterDictionary& dictionary,
                                     std::ostream& out);
