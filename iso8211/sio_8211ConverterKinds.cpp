/*
 * Defines the shared converter objects and translates between binary kinds, converters and names.
 * The table's rows hold these objects' addresses, so a converter is recognised by identity, not by
 * class; the dictionary dump relies on that lookup.
 */
#include "iso8211/sio_8211ConverterKinds.h"

#include <ostream>

// Constant-initialised (their constructors are constexpr).
const sio_8211Converter_A _A_converter;
const sio_8211Converter_I _I_converter;
const sio_8211Converter_R _R_converter;
const sio_8211Converter_S _S_converter;
#define SIO_8211_BINARY_CONVERTER_OBJECT(NAME, TYPE, BYTES, FAMILY, LO, HI, NAMED) \
    const sio_8211Converter_##NAME _##NAME##_converter;
SIO_8211_BINARY_KINDS(SIO_8211_BINARY_CONVERTER_OBJECT)
#undef SIO_8211_BINARY_CONVERTER_OBJECT

const sio_8211BinaryKind* sio_8211FindBinaryKind(const std::string& name) {
    // Iterating by reference matters: the address returned must be that of the static table row,
    // not of a loop copy.
    for (const sio_8211BinaryKind& kind : sio_8211BinaryKinds) {
        if (name == kind.name) return &kind;
    }
    return nullptr;
}

const char* sio_8211ConverterKindName(const sio_8211Converter* converter) {
    if (converter == nullptr) return nullptr;
    // The character kinds have no table row, so they are compared one by one.
    if (converter == &_A_converter) return "A";
    if (converter == &_I_converter) return "I";
    if (converter == &_R_converter) return "R";
    if (converter == &_S_converter) return "S";
    for (const sio_8211BinaryKind& kind : sio_8211BinaryKinds) {
        if (converter == kind.converter) return kind.name;
    }
    return nullptr;
}

void sio_8211DumpConverterDictionary(const sio_8211ConverterDictionary& dictionary,
                                     std::ostream& out) {
    for (const auto& entry : dictionary) {
        const char* name = sio_8211ConverterKindName(entry.second);
        // Streaming a null char pointer is undefined, so null or unrecognised converters need the
        // substitute text.
        out << entry.first << " : " << (name ? name : "unknown") << "\n";
    }
}
