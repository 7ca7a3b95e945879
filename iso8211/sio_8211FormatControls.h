// The format-controls scanner and parser: they turn a text such as (A(4),I(6),2R(20)) into
// types, widths, delimiters and converters of the subfield formats of one field format.
// The parse state is process-wide; sio_8211MakeFieldFormat sets it up and holds a lock for
// the whole of each parse, so only it should drive the parser.
#pragma once

#include <cstddef>

#include "iso8211/sio_8211Converter.h"
#include "iso8211/sio_8211FieldFormat.h"
#include "iso8211/sio_8211SubfieldFormat.h"
#include "iso8211/sio_Utils.h"

// The converters of the character subfield types; they live for the whole program.
extern const sio_8211Converter_A _A_converter;
extern const sio_8211Converter_I _I_converter;
extern const sio_8211Converter_R _R_converter;
extern const sio_8211Converter_S _S_converter;

// Parse state: the subfield format the next format item applies to, the end of the list
// being filled (the cursor never moves past it), and the dictionary that gives binary
// subfields their converters (may be null).
extern sio_8211FieldFormat::iterator current_sio_8211Subfield;
extern sio_8211FieldFormat::iterator current_sio_8211SubfieldEnd_;
extern const sio_8211ConverterDictionary* sio_8211_binary_converter_hints;

// Token codes of the scanner, and the value of the last token read (the number of an
// integer, the character of a type letter, comma or other character).
enum sio_8211_token {
    sio_8211_END = 0,
    sio_8211_OPEN,
    sio_8211_CLOSE,
    sio_8211_COMMA,
    sio_8211_INTEGER,
    sio_8211_TYPE_LETTER,
    sio_8211_OTHER
};
extern int sio_8211_yylval;

// Gives the scanner `length` bytes to read (not copied: they must stay alive until the
// buffer is released), and releases them.
void sio_8211_scanBytes_(const char* bytes, std::size_t length);
void sio_8211_releaseBuffer_();

int sio_8211_yylex();

// 0 when the format controls were accepted, 1 on a syntax error ("parse error"), 2 when
// the nesting outgrew the parser's stack ("parser stack overflow").
int sio_8211_yyparse();

// Sets the subfield's type from a format letter (either case).
void setType(char letter, sio_8211SubfieldFormat& subfield);

// Gives the subfield the converter of its type: the character converters for A, I, R, S,
// the dictionary's converter for the label of a B subfield; otherwise leaves it alone.
void setConverter(sio_8211SubfieldFormat& subfield);
