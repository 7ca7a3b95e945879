// sio_8211MakeFieldFormat: builds a field format from one field description.
#pragma once

#include <string>

#include "iso8211/sio_8211FieldFormat.h"
#include "iso8211/sio_Utils.h"

class sio_8211DDRField;

// Sets tag and name, maps the structure and type codes (false when either is unknown),
// makes one subfield format per array-descriptor label and parses the format controls into
// them. Binary subfields take their converters from `binary_converter_hints` (may be null).
// Safe to call from several threads at once.
bool sio_8211MakeFieldFormat(sio_8211FieldFormat& ff, const sio_8211DDRField& ddr_field,
                             const std::string& field_tag,
                             const sio_8211ConverterDictionary* binary_converter_hints);
