#include "iso8211/sio_ConverterFactory.h"

#include <cstring>

#include "iso8211/sio_8211ConverterKinds.h"

sio_ConverterFactory* sio_ConverterFactory::instance() {
    // Built on the first call; the language makes that initialisation happen once even when
    // several threads arrive together.
    static sio_ConverterFactory factory;
    return &factory;
}

const sio_8211Converter* sio_ConverterFactory::getA() const {
    return &_A_converter;
}
const sio_8211Converter* sio_ConverterFactory::getI() const {
    return &_I_converter;
}
const sio_8211Converter* sio_ConverterFactory::getR() const {
    return &_R_converter;
}
const sio_8211Converter* sio_ConverterFactory::getS() const {
    return &_S_converter;
}
#define SIO_8211_BINARY_GETTER(NAME, TYPE, BYTES, FAMILY, LO, HI, NAMED) \
    const sio_8211Converter* sio_ConverterFactory::get##NAME() const {   \
        return &_##NAME##_converter;                                     \
    }
SIO_8211_BINARY_KINDS(SIO_8211_BINARY_GETTER)
#undef SIO_8211_BINARY_GETTER

const sio_8211Converter* sio_ConverterFactory::get(const std::string& type) const {
    // Only the first characters decide: the kind letter, then for "B" the family ("I", "UI"
    // or "FP") and the first digit of the width, which picks the binary kind of that family
    // whose width begins with it ("BI1" is BI16, "BFP6" BFP64).
    auto at = [&type](std::size_t i) {
        // Reading past the end gives NUL, which matches no letter or digit below, so an empty or
        // short name needs no length check of its own.
        char c = i < type.size() ? type[i] : '\0';
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    };
    switch (at(0)) {
        case 'A':
            return getA();
        case 'I':
            return getI();
        case 'R':
            return getR();
        case 'S':
            return getS();
        case 'B':
            break;
        default:
            return nullptr;
    }
    const char* family = nullptr;
    if (at(1) == 'I') {
        family = "I";
    } else if (at(1) == 'U' && at(2) == 'I') {
        family = "UI";
    } else if (at(1) == 'F' && at(2) == 'P') {
        family = "FP";
    } else {
        return nullptr;
    }
    // The width digit follows the family directly: for "BUI16" the family length is 2 and at(3) is
    // '1'.
    const std::size_t familyLength = std::strlen(family);
    const char digit = at(1 + familyLength);
    // Refuses names that stop after the family, such as "BUI", where the digit reads as NUL.
    if (digit < '0' || digit > '9') return nullptr;
    for (const sio_8211BinaryKind& kind : sio_8211BinaryKinds) {
        const char* name = kind.name + 1;  // after the "B"
        // Comparing from the start of the name keeps "I" and "UI" apart. The digit is read only
        // after the family matched, so the index cannot pass the name's terminator.
        if (std::strncmp(name, family, familyLength) == 0 && name[familyLength] == digit) {
            return kind.converter;
        }
    }
    return nullptr;
}
