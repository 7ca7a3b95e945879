// The subfield converter kinds: one shared converter of each of the fourteen kinds, and the
// table of the ten binary kinds (name, bytes per value, value range, converter), which every
// reader, writer and dump of binary values asks instead of keeping a list of its own.
//
// The converters hold no state and are constant-initialised objects of static storage: they
// are usable from any static initialiser and any thread, without a lock, for the whole
// program. Nothing here can fail.
#pragma once

#include <string>

#include "iso8211/sio_8211Converter.h"

// Character kinds; the format-controls parser gives them to A, I, R and S subfields.
extern const sio_8211Converter_A _A_converter;
extern const sio_8211Converter_I _I_converter;
extern const sio_8211Converter_R _R_converter;
extern const sio_8211Converter_S _S_converter;

// Binary kinds; a reader's converter dictionary gives them to B subfields by label.
extern const sio_8211Converter_BI8 _BI8_converter;
extern const sio_8211Converter_BI16 _BI16_converter;
extern const sio_8211Converter_BI24 _BI24_converter;
extern const sio_8211Converter_BI32 _BI32_converter;
extern const sio_8211Converter_BUI8 _BUI8_converter;
extern const sio_8211Converter_BUI16 _BUI16_converter;
extern const sio_8211Converter_BUI24 _BUI24_converter;
extern const sio_8211Converter_BUI32 _BUI32_converter;
extern const sio_8211Converter_BFP32 _BFP32_converter;
extern const sio_8211Converter_BFP64 _BFP64_converter;

// One binary kind.
struct sio_8211BinaryKind {
    const char* name;  // "BI16"; also the SDTS cell format text (DDSH "FMT")
    int bytes;         // bytes per value on file
    bool isReal;       // IEEE floating point; otherwise a two's-complement or unsigned integer
    double lo, hi;     // the integer range a value saturates to (unused for the real kinds)
    const sio_8211Converter* converter;
};

// In the order BI8, BI16, BI24, BI32, BUI8, BUI16, BUI24, BUI32, BFP32, BFP64.
inline constexpr sio_8211BinaryKind sio_8211BinaryKinds[] = {
    {"BI8", 1, false, -128.0, 127.0, &_BI8_converter},
    {"BI16", 2, false, -32768.0, 32767.0, &_BI16_converter},
    {"BI24", 3, false, -8388608.0, 8388607.0, &_BI24_converter},
    {"BI32", 4, false, -2147483648.0, 2147483647.0, &_BI32_converter},
    {"BUI8", 1, false, 0.0, 255.0, &_BUI8_converter},
    {"BUI16", 2, false, 0.0, 65535.0, &_BUI16_converter},
    {"BUI24", 3, false, 0.0, 16777215.0, &_BUI24_converter},
    {"BUI32", 4, false, 0.0, 4294967295.0, &_BUI32_converter},
    {"BFP32", 4, true, 0.0, 0.0, &_BFP32_converter},
    {"BFP64", 8, true, 0.0, 0.0, &_BFP64_converter},
};

// The binary kind named exactly (case-sensitive) `name`; null for any other text.
const sio_8211BinaryKind* sio_8211FindBinaryKind(const std::string& name);

// The kind name of one of the fourteen shared converters ("A" ... "S", "BI8" ... "BFP64");
// null for any other converter.
const char* sio_8211ConverterKindName(const sio_8211Converter* converter);
