// The hand-written scanner of the format controls and the rules that give a parsed subfield
// its type and its converter; the parser is generated from sio_8211FormatControls.y.
#include "iso8211/sio_8211FormatControls.h"

#include <cstdint>

#include "iso8211/sio_8211ConverterKinds.h"
#include "sio_8211FormatControlsParser.h"

// Takes one token per call and advances the context. The text 2R(20) gives the integer 2, the
// letter R, an opening parenthesis, the integer 20 and a closing one, then the end code on every
// further call. *value is not written at the end of the input.
int sio_8211_yylex(int* value, sio_8211ParseContext& context) {
    // A reference, so each step forward is stored in the context for the next call.
    const char*& scanPos = context.scanPos_;
    const char* const scanEnd = context.scanEnd_;
    // Has to come before the dereference: the bytes need not be terminated, and an empty text is
    // valid input.
    if (scanPos == scanEnd) return sio_8211_END;
    char c = *scanPos;
    if (c >= '0' && c <= '9') {
        // The longest run of digits; a value past the 32-bit range saturates.
        int64_t number = 0;
        while (scanPos != scanEnd && *scanPos >= '0' && *scanPos <= '9') {
            number = number * 10 + (*scanPos - '0');
            // Clamping at each digit bounds the next step to 2147483647 * 10 + 9, which fits 64
            // bits however long the run is.
            if (number > INT32_MAX) number = INT32_MAX;
            ++scanPos;
        }
        *value = static_cast<int>(number);
        return sio_8211_INTEGER;
    }
    switch (c) {
        case '\0':
        case '\n':
        case '\x1e':
        case '\x1f':
            // Terminators end the input; the scanner stays on them.
            return sio_8211_END;
        default:
            break;
    }
    // From here one character is consumed whatever it is. The unsigned cast keeps byte values
    // above 127 positive where char is signed.
    ++scanPos;
    *value = static_cast<unsigned char>(c);
    // Blanks are not skipped: a space falls to the default and comes back as sio_8211_OTHER.
    switch (c) {
        case 'A':
        case 'B':
        case 'C':
        case 'I':
        case 'R':
        case 'S':
        case 'X':
        case 'a':
        case 'b':
        case 'c':
        case 'i':
        case 'r':
        case 's':
        case 'x':
            return sio_8211_TYPE_LETTER;
        case '(':
            return sio_8211_OPEN;
        case ')':
            return sio_8211_CLOSE;
        case ',':
            return sio_8211_COMMA;
        default:
            return sio_8211_OTHER;
    }
}

// The scanner passes letters in their original case, so folding happens here. A letter outside the
// seven leaves the subfield's type unchanged.
void setType(char letter, sio_8211SubfieldFormat& subfield) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    switch (letter) {
        case 'A':
            subfield.setType(sio_8211SubfieldFormat::A);
            break;
        case 'I':
            subfield.setType(sio_8211SubfieldFormat::I);
            break;
        case 'R':
            subfield.setType(sio_8211SubfieldFormat::R);
            break;
        case 'S':
            subfield.setType(sio_8211SubfieldFormat::S);
            break;
        case 'C':
            subfield.setType(sio_8211SubfieldFormat::C);
            break;
        case 'B':
            subfield.setType(sio_8211SubfieldFormat::B);
            break;
        case 'X':
            subfield.setType(sio_8211SubfieldFormat::X);
            break;
        default:
            break;
    }
}

// Works from the type already stored, so setType must run first; a B subfield also needs its label
// by then.
void setConverter(sio_8211SubfieldFormat& subfield, const sio_8211ConverterDictionary* dictionary) {
    switch (subfield.getType()) {
        case sio_8211SubfieldFormat::A:
            subfield.setConverter(&_A_converter);
            break;
        case sio_8211SubfieldFormat::I:
            subfield.setConverter(&_I_converter);
            break;
        case sio_8211SubfieldFormat::R:
            subfield.setConverter(&_R_converter);
            break;
        case sio_8211SubfieldFormat::S:
            subfield.setConverter(&_S_converter);
            break;
        case sio_8211SubfieldFormat::B:
            // Binary subfields have no built-in converter. Without a dictionary, or with a label
            // it does not contain, the subfield keeps the converter it had.
            if (dictionary != nullptr) {
                auto it = dictionary->find(subfield.getLabel());
                if (it != dictionary->end()) subfield.setConverter(it->second);
            }
            break;
        default:
            break;
    }
}
