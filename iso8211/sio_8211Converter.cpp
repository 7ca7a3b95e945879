#include "iso8211/sio_8211Converter.h"

#include <charconv>
#include <cstring>
#include <string>

#include "iso8211/sc_Subfield.h"
#include "iso8211/sio_Buffer.h"
#include "iso8211/sio_Utils.h"

sio_Converter::~sio_Converter() = default;

// The base answers zero whatever the arguments; sio_8211Converter replaces this with a real
// search.
int32_t sio_Converter::findVariableSubfieldLength(const char*, int32_t, char) const {
    return 0;
}

// The length excludes the delimiter: "12;345" with ';' gives 2. Without a delimiter the subfield
// takes all maxLength bytes, so the last one in a field needs no terminator.
int32_t sio_8211Converter::findVariableSubfieldLength(const char* data, int32_t maxLength,
                                                      char delimiter) const {
    if (maxLength <= 0) return 0;
    const void* hit = std::memchr(data, static_cast<unsigned char>(delimiter), maxLength);
    return hit == nullptr ? maxLength : static_cast<int32_t>(static_cast<const char*>(hit) - data);
}

// The result comes from makeFixedSubfield and does not count the delimiter, so the caller has to
// step over that itself.
int32_t sio_8211Converter::makeVarSubfield(sc_Subfield& subfield, const char* data,
                                           int32_t maxLength, char delimiter) const {
    return makeFixedSubfield(subfield, data,
                             findVariableSubfieldLength(data, maxLength, delimiter));
}

// An empty subfield is just the ISO 8211 unit terminator, 0x1f. Returns the one byte added.
int32_t sio_8211Converter::addEmptySubfield(sio_Buffer& buffer) const {
    buffer.addData('\x1f');
    return 1;
}

namespace {

bool isSpace(char c) {
    // The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage
    // return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a floating-point number the way a formatted stream extraction does: leading white
// space, an optional sign, digits with an optional point and fraction, an optional exponent.
// The text ends at `length` or at a zero byte. Unreadable or out-of-range text gives 0.0.
// Independent of the locale and allocation-free.
double parseReal(const char* data, int32_t length) {
    const char* p = data;
    // Needs a length of zero or more; the callers have already turned away anything below 1.
    const char* end = static_cast<const char*>(std::memchr(data, '\0', length));
    if (end == nullptr) end = data + length;

    while (p != end && isSpace(*p))
        ++p;
    // Marks the sign, not the first digit, so that from_chars sees a leading '-'.
    const char* start = p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    // The mantissa must begin with a digit or a point and a digit; this also keeps out the
    // "inf", "nan" and hexadecimal forms, which stream extraction does not read.
    if (p == end) return 0.0;
    if (!isDigit(*p) && !(*p == '.' && p + 1 != end && isDigit(p[1]))) return 0.0;
    if (*start == '+') start = p;  // from_chars takes "-" but not "+"

    double value = 0.0;
    // Text after the number is ignored, so "12.5 m" gives 12.5. A number too large for a double,
    // such as "1e999", reports an error and gives 0.0.
    if (std::from_chars(start, end, value).ec != std::errc()) return 0.0;
    return value;
}

// Appends `text` right-aligned in `length` characters filled with `fill`, or its first
// `length` characters when it is longer.
void addRightAligned(sio_Buffer& buffer, const char* text, int32_t size, int32_t length,
                     char fill) {
    if (length <= 0) return;
    // "42" in 5 characters filled with '0' becomes "00042"; when size reaches length the loop adds
    // nothing.
    for (int32_t i = size; i < length; ++i)
        buffer.addData(fill);
    buffer.addData(text, size < length ? size : length);
}

// Appends `text` left-aligned in `length` characters filled with `fill`, cut to `length`.
void addLeftAligned(sio_Buffer& buffer, const char* text, int32_t size, int32_t length, char fill) {
    if (length <= 0) return;
    buffer.addData(text, size < length ? size : length);
    for (int32_t i = size; i < length; ++i)
        buffer.addData(fill);
}

// Room for any double in fixed notation with up to 8 decimals.
constexpr int kNumberTextSize = 400;

int32_t formatReal(char* buf, double v, std::chars_format fmt, int precision) {
    // The error code needs no check: the longest fixed text has a sign, 309 digits before the
    // point, the point and 8 decimals, 319 characters in all. No zero byte is written, so the
    // returned size is the only mark of the end.
    std::to_chars_result r = std::to_chars(buf, buf + kNumberTextSize, v, fmt, precision);
    int32_t size = static_cast<int32_t>(r.ptr - buf);
    if (fmt == std::chars_format::scientific) {
        // to_chars writes a lower-case exponent mark; this turns "1.500000e+00" into
        // "1.500000E+00".
        for (int32_t i = 0; i < size; ++i) {
            if (buf[i] == 'e') buf[i] = 'E';
        }
    }
    return size;
}

// At most 11 characters, for -2147483648. As in formatReal, the text is not zero-terminated.
int32_t formatLong(char* buf, int32_t v) {
    return static_cast<int32_t>(std::to_chars(buf, buf + kNumberTextSize, v).ptr - buf);
}

}  // namespace

// ---- Character kinds ----------------------------------------------------------------------

int32_t sio_8211Converter_A::makeFixedSubfield(sc_Subfield& subfield, const char* data,
                                               int32_t length) const {
    // The order matters: setA fixes the type, then setUnvalued makes the value null. The other way
    // round setA would leave an empty string, which is not null. The I, R and S converters do the
    // same.
    if (length <= 0) {
        subfield.setA("", 0);
        subfield.setUnvalued();
        return 0;
    }
    // Text ends at a zero byte, yet the full length is returned so that the reader also passes the
    // padding: "AB" and two zero bytes store "AB" and return 4. Trailing spaces are kept.
    const char* nul = static_cast<const char*>(std::memchr(data, '\0', length));
    subfield.setA(data, nul != nullptr ? static_cast<std::size_t>(nul - data)
                                       : static_cast<std::size_t>(length));
    return length;
}

// Appends the bare text without a terminator; a null value or another type appends nothing.
int32_t sio_8211Converter_A::addSubfield(const sc_Subfield& subfield, sio_Buffer& buffer) const {
    std::string text;
    if (subfield.getA(text)) buffer.addData(text.data(), static_cast<int32_t>(text.size()));
    return 0;
}

// A short text is padded with spaces, the usual fill of ISO 8211 character data.
int32_t sio_8211Converter_A::addFixedSubfield(const sc_Subfield& subfield, int32_t length,
                                              sio_Buffer& buffer) const {
    std::string text;
    // The result is ignored on purpose of the layout: when there is no text to get, `text` stays
    // empty and the subfield is written as `length` spaces. The numeric converters return -1
    // instead.
    subfield.getA(text);
    addLeftAligned(buffer, text.data(), static_cast<int32_t>(text.size()), length, ' ');
    return 0;
}

int32_t sio_8211Converter_I::makeFixedSubfield(sc_Subfield& subfield, const char* data,
                                               int32_t length) const {
    if (length <= 0) {
        subfield.setI(0);
        subfield.setUnvalued();
        return 0;
    }
    subfield.setI(sio_Utils::getLong(data, 0, length));
    // The whole width counts as read, however many digits the number had.
    return length;
}

int32_t sio_8211Converter_I::addSubfield(const sc_Subfield& subfield, sio_Buffer& buffer) const {
    int32_t v;
    if (subfield.getI(v)) {
        char buf[kNumberTextSize];
        buffer.addData(buf, formatLong(buf, v));
    }
    return 0;
}

int32_t sio_8211Converter_I::addFixedSubfield(const sc_Subfield& subfield, int32_t length,
                                              sio_Buffer& buffer) const {
    int32_t v;
    if (!subfield.getI(v)) return -1;
    char buf[kNumberTextSize];
    const int32_t size = formatLong(buf, v);
    // The zero fill goes after the sign ("-00042"): a fill before it ("000-42") would read
    // back as 0.
    if (buf[0] == '-' && size < length) {
        buffer.addData('-');
        // For -42 in 6 characters the sign is already out, so "42" is right-aligned in the
        // remaining 5 and the result is "-00042".
        addRightAligned(buffer, buf + 1, size - 1, length - 1, '0');
    } else {
        addRightAligned(buffer, buf, size, length, '0');
    }
    return 0;
}

int32_t sio_8211Converter_R::makeFixedSubfield(sc_Subfield& subfield, const char* data,
                                               int32_t length) const {
    if (length <= 0) {
        subfield.setR(0.0);
        subfield.setUnvalued();
        return 0;
    }
    // parseReal gives 0.0 for unreadable text, so such a subfield holds a real zero, not null.
    // Only an empty one becomes null.
    subfield.setR(parseReal(data, length));
    return length;
}

int32_t sio_8211Converter_R::addSubfield(const sc_Subfield& subfield, sio_Buffer& buffer) const {
    double v;
    if (subfield.getR(v)) {
        char buf[kNumberTextSize];
        // Eight decimals here, six in the fixed-width form: 1.5 is written as "1.50000000".
        buffer.addData(buf, formatReal(buf, v, std::chars_format::fixed, 8));
    }
    return 0;
}

int32_t sio_8211Converter_R::addFixedSubfield(const sc_Subfield& subfield, int32_t length,
                                              sio_Buffer& buffer) const {
    double v;
    if (!subfield.getR(v)) return -1;
    char buf[kNumberTextSize];
    // The fill goes on the right, where zeros only extend the decimals: 1.5 in 10 characters is
    // "1.500000" plus "00", which has the same value.
    addLeftAligned(buffer, buf, formatReal(buf, v, std::chars_format::fixed, 6), length, '0');
    return 0;
}

int32_t sio_8211Converter_S::makeFixedSubfield(sc_Subfield& subfield, const char* data,
                                               int32_t length) const {
    if (length <= 0) {
        subfield.setS(0.0);
        subfield.setUnvalued();
        return 0;
    }
    subfield.setS(parseReal(data, length));
    return length;
}

int32_t sio_8211Converter_S::addSubfield(const sc_Subfield& subfield, sio_Buffer& buffer) const {
    double v;
    if (subfield.getS(v)) {
        char buf[kNumberTextSize];
        buffer.addData(buf, formatReal(buf, v, std::chars_format::scientific, 6));
    }
    return 0;
}

int32_t sio_8211Converter_S::addFixedSubfield(const sc_Subfield& subfield, int32_t length,
                                              sio_Buffer& buffer) const {
    double v;
    if (!subfield.getS(v)) return -1;
    char buf[kNumberTextSize];
    // The fill goes on the left because characters after the exponent could change it: zeros added
    // to "E+01" would make "E+0100". parseReal skips leading spaces, so the padded text reads
    // back.
    addRightAligned(buffer, buf, formatReal(buf, v, std::chars_format::scientific, 6), length, ' ');
    return 0;
}

// ---- Binary kinds -------------------------------------------------------------------------

namespace {

// The first `n` bytes of `data` as a big-endian unsigned number.
template <int n>
inline uint64_t readBigEndian(const char* data) {
    // Bytes must be unsigned here: where char is signed, a byte of 0x80 or more would extend its
    // sign over the bytes already gathered. 0x01 0x02 gives 258.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(data);
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | b[i];
    return v;
}

// The low `n` bytes of `v`, most significant first.
template <int n>
inline void writeBigEndian(sio_Buffer& buffer, uint64_t v) {
    char bytes[n];
    // Filled from the last byte back, since each step takes the lowest 8 bits: 258 in two bytes
    // becomes 0x01 0x02. Bits above `n` bytes are dropped.
    for (int i = n - 1; i >= 0; --i) {
        bytes[i] = static_cast<char>(v & 0xFF);
        v >>= 8;
    }
    buffer.addData(bytes, n);
}

// The `n`-byte two's-complement value `u` sign-extended to 32 bits.
template <int n>
inline int32_t signExtend(uint64_t u) {
    // Flipping the sign bit and subtracting it extends the sign without a branch. For one byte,
    // 0xFF becomes 0x7F, and less 0x80 that is -1; 0x7F becomes 0xFF and returns to 127. Unsigned
    // arithmetic makes the wrap well defined.
    const uint32_t sign = uint32_t{1} << (8 * n - 1);
    uint32_t v = static_cast<uint32_t>(u);
    return static_cast<int32_t>((v ^ sign) - sign);
}

// Bytes covered by a binary subfield of `length` bits, or 0 when fewer than `size`.
inline int32_t binaryBytes(int32_t length, int32_t size) {
    // For a two-byte kind, 16 bits give 2, while 12 bits give 1 byte, too few, and so 0. A wider
    // subfield returns all its bytes, although only the first `size` are decoded.
    int32_t bytes = length / 8;
    return bytes < size ? 0 : bytes;
}

// The value of the first `n` bytes of `data`, by family (sio_8211BinaryKindTable.h).
template <int n>
inline int32_t decodeSigned(const char* data) {
    return signExtend<n>(readBigEndian<n>(data));
}
template <int n>
inline uint32_t decodeUnsigned(const char* data) {
    return static_cast<uint32_t>(readBigEndian<n>(data));
}
template <int n>
inline float decodeSingle(const char* data) {
    static_assert(n == sizeof(float), "a Single kind has 4 bytes");
    const uint32_t bits = static_cast<uint32_t>(readBigEndian<n>(data));
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
template <int n>
inline double decodeDouble(const char* data) {
    static_assert(n == sizeof(double), "a Double kind has 8 bytes");
    const uint64_t bits = readBigEndian<n>(data);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The bit pattern a value is written as (its low bytes for the integer kinds).
inline uint64_t patternOf(int32_t v) {
    return static_cast<uint32_t>(v);
}
inline uint64_t patternOf(uint32_t v) {
    return v;
}
inline uint64_t patternOf(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}
inline uint64_t patternOf(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

}  // namespace

// The three members of a binary converter of the kind NAME, its value held as VALUE and turned
// into the BYTES-byte big-endian pattern on file and back by FAMILY's rules.
#define SIO_8211_BINARY_CONVERTER(NAME, TYPE, BYTES, FAMILY, LO, HI, NAMED)                        \
    int32_t sio_8211Converter_##NAME::makeFixedSubfield(sc_Subfield& subfield, const char* data,   \
                                                        int32_t length) const {                    \
        int32_t bytes = binaryBytes(length, BYTES);                                                \
        if (bytes == 0) return 0;                                                                  \
        subfield.set##NAME(decode##FAMILY<BYTES>(data));                                           \
        return bytes;                                                                              \
    }                                                                                              \
    int32_t sio_8211Converter_##NAME::addSubfield(const sc_Subfield& subfield, sio_Buffer& buffer) \
        const {                                                                                    \
        SIO_8211_VALUE_##FAMILY v;                                                                 \
        if (!subfield.get##NAME(v)) return 0;                                                      \
        writeBigEndian<BYTES>(buffer, patternOf(v));                                               \
        return 1;                                                                                  \
    }                                                                                              \
    int32_t sio_8211Converter_##NAME::addFixedSubfield(const sc_Subfield& subfield, int32_t,       \
                                                       sio_Buffer& buffer) const {                 \
        return addSubfield(subfield, buffer);                                                      \
    }

SIO_8211_BINARY_KINDS(SIO_8211_BINARY_CONVERTER)

#undef SIO_8211_BINARY_CONVERTER
