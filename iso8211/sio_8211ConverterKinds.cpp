/*
 * Defines the shared converter objects and two lookups: from a name to a row of the binary kinds
 * table, and from a converter back to its name. Both scan that table, so a new row serves both,
 * while the four character kinds are known to the second alone.
 */
#include "iso8211/sio_8211ConverterKinds.h"

// Constant-initialised (their constructors are constexpr).
const sio_8211Converter_A _A_converter;
// A const object at namespace scope is local to its file by default; the header's extern
// declarations give these external linkage.
const sio_8211Converter_I _I_converter;
const sio_8211Converter_R _R_converter;
const sio_8211Converter_S _S_converter;
const sio_8211Converter_BI8 _BI8_converter;
const sio_8211Converter_BI16 _BI16_converter;
const sio_8211Converter_BI24 _BI24_converter;
const sio_8211Converter_BI32 _BI32_converter;
const sio_8211Converter_BUI8 _BUI8_converter;
const sio_8211Converter_BUI16 _BUI16_converter;
const sio_8211Converter_BUI24 _BUI24_converter;
const sio_8211Converter_BUI32 _BUI32_converter;
const sio_8211Converter_BFP32 _BFP32_converter;
const sio_8211Converter_BFP64 _BFP64_converter;

const sio_8211BinaryKind* sio_8211FindBinaryKind(const std::string& name) {
    for (const sio_8211BinaryKind& kind : sio_8211BinaryKinds) {
        if (name == kind.name) return &kind;
    }
    return nullptr;
}

// Compares addresses, so another object of the same converter class gives null.
const char* sio_8211ConverterKindName(const sio_8211Converter* converter) {
    if (converter == nullptr) return nullptr;
    if (converter == &_A_converter) return "A";
    if (converter == &_I_converter) return "I";
    if (converter == &_R_converter) return "R";
    if (converter == &_S_converter) return "S";
    for (const sio_8211BinaryKind& kind : sio_8211BinaryKinds) {
        if (converter == kind.converter) return kind.name;
    }
    return nullptr;
}
