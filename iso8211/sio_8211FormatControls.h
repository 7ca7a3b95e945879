// The format-controls scanner and parser: they turn a text such as (A(4),I(6),2R(20)) into
// types, widths, delimiters and converters of the subfield formats of one field format.
// The whole state of a parse lives in a sio_8211ParseContext owned by the caller, so parses
// on several threads run at once; sio_8211MakeFieldFormat sets one up for each build. A
// parse stopped by an error leaves the subfields it already reached as it made them.
#pragma once

#include <cstddef>

#include "iso8211/sio_8211Converter.h"
#include "iso8211/sio_8211FieldFormat.h"
#include "iso8211/sio_8211SubfieldFormat.h"
#include "iso8211/sio_Utils.h"

// The state of one parse: the subfield format the next format item applies to, the end of
// the list being filled (the cursor never moves past it), the dictionary that gives binary
// subfields their converters (may be null), and the scanner's position in the format-controls
// bytes (not copied: they, the field format and the dictionary must outlive the parse).
struct sio_8211ParseContext {
    sio_8211ParseContext(sio_8211FieldFormat& ff, const sio_8211ConverterDictionary* hints,
                         const char* bytes, std::size_t length)
        : current_sio_8211Subfield(ff.begin()),
          current_sio_8211SubfieldEnd_(ff.end()),
          sio_8211_binary_converter_hints(hints),
          scanPos_(bytes),
          scanEnd_(bytes + length) {}

    sio_8211FieldFormat::iterator current_sio_8211Subfield;
    sio_8211FieldFormat::iterator current_sio_8211SubfieldEnd_;
    const sio_8211ConverterDictionary* sio_8211_binary_converter_hints;
    const char* scanPos_;
    const char* scanEnd_;
};

// Reads the next token of the context's text and returns its code (the parser's token
// codes; 0 at the end of the input). Its value goes to *value: the number of an integer,
// the character of a type letter, comma or other character.
int sio_8211_yylex(int* value, sio_8211ParseContext& context);

// 0 when the format controls were accepted, 1 on a syntax error ("parse error"), 2 when
// the nesting outgrew the parser's stack ("parser stack overflow"); both messages go
// through perror.
int sio_8211_yyparse(sio_8211ParseContext& context);

// Sets the subfield's type from a format letter (either case).
void setType(char letter, sio_8211SubfieldFormat& subfield);

// Gives the subfield the converter of its type: the character converters for A, I, R, S,
// the converter `dictionary` (may be null) maps the label of a B subfield to; otherwise
// leaves it alone.
void setConverter(sio_8211SubfieldFormat& subfield, const sio_8211ConverterDictionary* dictionary);
