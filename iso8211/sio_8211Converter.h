// sio_8211Converter: the ISO 8211 subfield converters: variable-length handling shared by
// all kinds, and one concrete class per subfield kind: the character kinds A, I, R, S and
// the big-endian binary kinds BI8 ... BFP64.
#pragma once

#include <cstdint>

#include "iso8211/sio_8211BinaryKindTable.h"
#include "iso8211/sio_Converter.h"

class sio_8211Converter : public sio_Converter {
public:
    constexpr sio_8211Converter() = default;

    // Finds the subfield's length with findVariableSubfieldLength and decodes that many
    // bytes with makeFixedSubfield. The delimiter is not consumed.
    int32_t makeVarSubfield(sc_Subfield& subfield, const char* data, int32_t maxLength,
                            char delimiter) const override;

    // Appends the unit terminator 0x1F; returns 1.
    int32_t addEmptySubfield(sio_Buffer& buffer) const override;

    virtual int32_t addFixedSubfield(const sc_Subfield& subfield, int32_t length,
                                     sio_Buffer& buffer) const = 0;

protected:
    // Bytes before the first `delimiter`, at most `maxLength` (0 when it is not positive).
    int32_t findVariableSubfieldLength(const char* data, int32_t maxLength,
                                       char delimiter) const override;
};

// Declares one concrete converter class.
#define SIO_8211_DECLARE_CONVERTER(NAME)                                                     \
    class sio_8211Converter_##NAME : public sio_8211Converter {                              \
    public:                                                                                  \
        constexpr sio_8211Converter_##NAME() = default;                                      \
        int32_t makeFixedSubfield(sc_Subfield& subfield, const char* data,                   \
                                  int32_t length) const override;                            \
        int32_t addSubfield(const sc_Subfield& subfield, sio_Buffer& buffer) const override; \
        int32_t addFixedSubfield(const sc_Subfield& subfield, int32_t length,                \
                                 sio_Buffer& buffer) const override;                         \
    }

// Character kinds: `length` is a number of characters.
SIO_8211_DECLARE_CONVERTER(A);
SIO_8211_DECLARE_CONVERTER(I);
SIO_8211_DECLARE_CONVERTER(R);
SIO_8211_DECLARE_CONVERTER(S);

// Binary kinds (sio_8211BinaryKindTable.h): `length` is a number of bits; fewer bytes than the
// kind's size decode nothing and return 0.
#define SIO_8211_DECLARE_BINARY_CONVERTER(NAME, TYPE, BYTES, FAMILY, LO, HI, NAMED) \
    SIO_8211_DECLARE_CONVERTER(NAME);
SIO_8211_BINARY_KINDS(SIO_8211_DECLARE_BINARY_CONVERTER)
#undef SIO_8211_DECLARE_BINARY_CONVERTER

#undef SIO_8211_DECLARE_CONVERTER
