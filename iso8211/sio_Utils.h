// sio_Utils: the text-to-number helpers of the record framing, and the converter dictionary
// a reader decodes binary subfields with.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class sio_8211Converter;

// Subfield label -> binary converter for "B" subfields of that label (not owned).
typedef std::map<std::string, const sio_8211Converter*> sio_8211ConverterDictionary;

namespace sio_Utils {

// The `length` bytes of `buf` from `startpos`, cut at the first NUL, converted like atol:
// leading white space, optional sign, decimal digits up to the first other character; no
// digits give 0. The caller guarantees that the bytes exist.
int32_t getLong(const char* buf, int32_t startpos, int32_t length);

// The `length` bytes of `buf` from `startpos`, up to the first NUL among them.
std::string getString(const char* buf, int32_t startpos, int32_t length);

}  // namespace sio_Utils
