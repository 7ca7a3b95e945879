// sio_Converter: the abstract root of the subfield value converters, which turn the bytes of
// one subfield into a typed sc_Subfield value and back. Converters hold no state.
#pragma once

#include <cstdint>

class sc_Subfield;
class sio_Buffer;

class sio_Converter {
public:
    constexpr sio_Converter() = default;
    virtual ~sio_Converter();

    // Decodes `length` units of `data` (characters, or bits for binary kinds) into
    // `subfield`; returns the number of bytes covered.
    virtual int32_t makeFixedSubfield(sc_Subfield& subfield, const char* data,
                                      int32_t length) const = 0;

    // Decodes the bytes up to `delimiter` or `maxLength`, whichever comes first.
    virtual int32_t makeVarSubfield(sc_Subfield& subfield, const char* data, int32_t maxLength,
                                    char delimiter) const = 0;

    virtual int32_t addEmptySubfield(sio_Buffer& buffer) const = 0;
    virtual int32_t addSubfield(const sc_Subfield& subfield, sio_Buffer& buffer) const = 0;

protected:
    sio_Converter(const sio_Converter&) = default;
    sio_Converter& operator=(const sio_Converter&) = default;

    // Length of a variable subfield; the root knows no delimiters and returns 0.
    virtual int32_t findVariableSubfieldLength(const char* data, int32_t maxLength,
                                               char delimiter) const;
};
