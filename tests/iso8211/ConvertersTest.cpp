// Subfield converters: byte decoding of every kind, character number parsing, encoding,
// the shared factory and the dictionary dump.
#include <gtest/gtest.h>

#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "iso8211/sc_Subfield.h"
#include "iso8211/sio_8211Converter.h"
#include "iso8211/sio_8211ConverterKinds.h"
#include "iso8211/sio_Buffer.h"
#include "iso8211/sio_ConverterFactory.h"
#include "iso8211/sio_Utils.h"

namespace {

// The converters are const and shared by the tests below, which works because decoding and
// encoding are const operations that put their results in the subfield or buffer passed in.
const sio_8211Converter_A convA;
const sio_8211Converter_I convI;
const sio_8211Converter_R convR;
const sio_8211Converter_S convS;
const sio_8211Converter_BI8 convBI8;
const sio_8211Converter_BI16 convBI16;
const sio_8211Converter_BI24 convBI24;
const sio_8211Converter_BI32 convBI32;
const sio_8211Converter_BUI8 convBUI8;
const sio_8211Converter_BUI16 convBUI16;
const sio_8211Converter_BUI24 convBUI24;
const sio_8211Converter_BUI32 convBUI32;
const sio_8211Converter_BFP32 convBFP32;
const sio_8211Converter_BFP64 convBFP64;

// A subfield whose value marks it as not yet written by a converter.
sc_Subfield untouched() {
    // Type C is a usable marker because no converter tested here produces it. A subfield that
    // still equals this one was therefore not written to.
    sc_Subfield sf("name", "MNEM");
    sf.setC("untouched");
    return sf;
}

// Building the string from a range keeps zero bytes, which binary encodings such as 80 00 00
// contain. Going through a C string would cut them off.
std::string bytesOf(const sio_Buffer& b) {
    return std::string(b.data().begin(), b.data().end());
}

}  // namespace

TEST(BinaryConverters, DecodeBigEndianValues) {
    // The length is given in bits but the result in bytes, with a partial byte dropped: a 23-bit
    // field consumes 23 / 8 = 2 bytes. Byte strings containing zeros are built with an explicit
    // length, since a plain literal would end at the first zero.
    struct Case {
        const char* name;
        const sio_8211Converter& conv;
        std::string bytes;
        int32_t bits;
        int32_t consumed;
        sc_Subfield::SubfieldType type;
        double value;  // through getDouble: exact for every kind here
    };
    // The same bytes go through signed and unsigned kinds to pin down sign handling: FFFE is -2 as
    // BI16 and 65534 as BUI16. For the 24-bit kind the sign has to be extended from bit 23, so
    // that FFFFFF gives -1 and 800000 gives -8388608.
    const Case cases[] = {
        {"BI16 FFFE", convBI16, "\xFF\xFE", 16, 2, sc_Subfield::BI16, -2},
        {"BUI16 FFFE", convBUI16, "\xFF\xFE", 16, 2, sc_Subfield::BUI16, 65534},
        {"BUI8 FF", convBUI8, "\xFF", 8, 1, sc_Subfield::BUI8, 255},
        {"BI8 FF", convBI8, "\xFF", 8, 1, sc_Subfield::BI8, -1},
        {"BI8 7F", convBI8, "\x7F", 8, 1, sc_Subfield::BI8, 127},
        {"BI24 7FFFFF", convBI24, "\x7F\xFF\xFF", 24, 3, sc_Subfield::BI24, 8388607},
        {"BI24 FFFFFF", convBI24, "\xFF\xFF\xFF", 24, 3, sc_Subfield::BI24, -1},
        {"BI24 800000", convBI24, std::string("\x80\x00\x00", 3), 24, 3, sc_Subfield::BI24,
         -8388608},
        {"BUI24 FFFFFF", convBUI24, "\xFF\xFF\xFF", 24, 3, sc_Subfield::BUI24, 16777215},
        {"BI32 80000000", convBI32, std::string("\x80\x00\x00\x00", 4), 32, 4, sc_Subfield::BI32,
         -2147483648.0},
        {"BUI32 80000000", convBUI32, std::string("\x80\x00\x00\x00", 4), 32, 4, sc_Subfield::BUI32,
         2147483648.0},
        {"BI32 01020304", convBI32, "\x01\x02\x03\x04", 32, 4, sc_Subfield::BI32, 16909060},
        {"BFP32 1.5", convBFP32, std::string("\x3F\xC0\x00\x00", 4), 32, 4, sc_Subfield::BFP32,
         1.5},
        {"BFP64 1.5", convBFP64, std::string("\x3F\xF8\x00\x00\x00\x00\x00\x00", 8), 64, 8,
         sc_Subfield::BFP64, 1.5},
        {"BFP64 0.1", convBFP64, std::string("\x3F\xB9\x99\x99\x99\x99\x99\x9A", 8), 64, 8,
         sc_Subfield::BFP64, 0.1},
        // A wider field is consumed whole; only the kind's own bytes are read.
        {"BI16 of 32 bits", convBI16, std::string("\x00\x05\x7F\x7F", 4), 32, 4, sc_Subfield::BI16,
         5},
        {"BI16 of 23 bits", convBI16, std::string("\x00\x05\x7F", 3), 23, 2, sc_Subfield::BI16, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sc_Subfield sf = untouched();
        EXPECT_EQ(c.conv.makeFixedSubfield(sf, c.bytes.data(), c.bits), c.consumed);
        EXPECT_EQ(sf.getSubfieldType(), c.type);
        double d = 0;
        ASSERT_TRUE(sf.getDouble(d));
        // Exact comparison is right even for 0.1, because the eight bytes in the table are the
        // very double that the literal 0.1 denotes.
        EXPECT_EQ(d, c.value);
        // Decoding replaces the value and its type but must leave the mnemonic set before the
        // call.
        EXPECT_EQ(sf.getMnemonic(), "MNEM");
    }
}

// Too few bits, zero or a negative length: nothing is read or written and nothing consumed.
TEST(BinaryConverters, ShortDataLeavesTheSubfieldUntouched) {
    const sio_8211Converter* all[] = {&convBI8,   &convBI16,  &convBI24,  &convBI32,  &convBUI8,
                                      &convBUI16, &convBUI24, &convBUI32, &convBFP32, &convBFP64};
    // Byte widths in the same order as the converters above; the two arrays are matched by index,
    // so a kind added to one needs its entry in the other and a larger loop bound.
    const int32_t sizes[] = {1, 2, 3, 4, 1, 2, 3, 4, 4, 8};
    for (int k = 0; k < 10; ++k) {
        // One bit short is the closest failing length, for example 23 bits for BI24. The last
        // value is the smallest int32_t, written as a subtraction because 2147483648 does not fit
        // an int; it catches length arithmetic that would overflow on negation.
        for (int32_t bits : {sizes[k] * 8 - 1, 0, -8, -2147483647 - 1}) {
            SCOPED_TRACE(std::to_string(k) + " with " + std::to_string(bits) + " bits");
            sc_Subfield sf = untouched();
            // An empty range: any read would be caught by the sanitizers.
            std::vector<char> data(static_cast<size_t>(sizes[k] > 1 ? sizes[k] - 1 : 0));
            EXPECT_EQ(all[k]->makeFixedSubfield(sf, data.data(), bits), 0);
            EXPECT_TRUE(sf == untouched());
        }
    }
}

TEST(CharacterConverters, Decode) {
    struct Case {
        const char* name;
        const sio_8211Converter& conv;
        std::string text;
        int32_t length;
        int32_t consumed;
        sc_Subfield::SubfieldType type;
        bool valued;
        double number;    // for I, R, S
        std::string str;  // for A
    };
    // An empty or negative length yields a subfield of the right type without a value, while text
    // that is present but unreadable yields the value 0: six spaces, "+-17" and an overflowing
    // number all read as 0. Numbers end at the first character that does not fit, yet the whole
    // field is consumed, so "  -42xyz" gives -42 and 8. The split literal "12\0" "34" keeps the
    // compiler from reading \034 as a single octal escape.
    const Case cases[] = {
        {"I sign and trailing text", convI, "  -42xyz", 8, 8, sc_Subfield::I, true, -42, ""},
        {"I spaces only", convI, "      ", 6, 6, sc_Subfield::I, true, 0, ""},
        {"I empty", convI, "", 0, 0, sc_Subfield::I, false, 0, ""},
        {"I negative length", convI, "", -4, 0, sc_Subfield::I, false, 0, ""},
        {"I plus", convI, "+17", 3, 3, sc_Subfield::I, true, 17, ""},
        {"I plus minus", convI, "+-17", 4, 4, sc_Subfield::I, true, 0, ""},
        {"I overflow", convI, "99999999999", 11, 11, sc_Subfield::I, true, 0, ""},
        {"I minimum", convI, "-2147483648", 11, 11, sc_Subfield::I, true, -2147483648.0, ""},
        {"I stops at zero byte", convI,
         std::string("12\0"
                     "34",
                     5),
         5, 5, sc_Subfield::I, true, 12, ""},
        {"I length bounds the text", convI, "123456", 3, 3, sc_Subfield::I, true, 123, ""},
        {"A zero byte", convA, std::string("AB\0CD", 5), 5, 5, sc_Subfield::A, true, 0, "AB"},
        {"A trailing spaces", convA, "ab  ", 4, 4, sc_Subfield::A, true, 0, "ab  "},
        {"A empty", convA, "", 0, 0, sc_Subfield::A, false, 0, ""},
        {"A negative length", convA, "", -1, 0, sc_Subfield::A, false, 0, ""},
        {"R exponent", convR, "1.5E3", 5, 5, sc_Subfield::R, true, 1500.0, ""},
        {"R lower exponent", convR, " -2.5e-1 ", 9, 9, sc_Subfield::R, true, -0.25, ""},
        {"R leading point", convR, "-.5", 3, 3, sc_Subfield::R, true, -0.5, ""},
        {"R plus", convR, "+3.25", 5, 5, sc_Subfield::R, true, 3.25, ""},
        {"R unreadable", convR, "abc", 3, 3, sc_Subfield::R, true, 0.0, ""},
        {"R no infinity", convR, "inf", 3, 3, sc_Subfield::R, true, 0.0, ""},
        {"R no hexadecimal", convR, "0x10", 4, 4, sc_Subfield::R, true, 0.0, ""},
        {"R out of range", convR, "1e999", 5, 5, sc_Subfield::R, true, 0.0, ""},
        {"R empty", convR, "", 0, 0, sc_Subfield::R, false, 0, ""},
        {"S spaces then number", convS, "  12.25", 7, 7, sc_Subfield::S, true, 12.25, ""},
        {"S empty", convS, "", 0, 0, sc_Subfield::S, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sc_Subfield sf = untouched();
        // Exactly `length` bytes, so that the sanitizers see any read beyond them.
        std::vector<char> bytes(c.text.begin(), c.text.end());
        EXPECT_EQ(c.conv.makeFixedSubfield(sf, bytes.data(), c.length), c.consumed);
        // The type is set even when there is no value, so a null subfield still tells which kind
        // it was read as.
        EXPECT_EQ(sf.getSubfieldType(), c.type);
        EXPECT_EQ(!sf.getValue().null(), c.valued);
        if (!c.valued) continue;
        if (c.type == sc_Subfield::A) {
            std::string s;
            ASSERT_TRUE(sf.getA(s));
            EXPECT_EQ(s, c.str);
        } else {
            // Starting from -1, which no case expects, shows that getDouble really stored the
            // result, notably where the expected number is 0.
            double d = -1;
            ASSERT_TRUE(sf.getDouble(d));
            EXPECT_EQ(d, c.number);
        }
    }
}

// The decimal point is always ".", whatever the program's locale.
TEST(CharacterConverters, RealsIgnoreTheGlobalLocale) {
    struct CommaPoint : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The locale takes ownership of the facet and deletes it with its last copy, so the plain new
    // does not leak. The global locale returned here is kept to be put back later.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    sc_Subfield sf;
    convR.makeFixedSubfield(sf, "2.5", 3);
    sio_Buffer out;
    convR.addSubfield(sf, out);
    // The locale is restored before the first ASSERT, which returns from the test when it fails
    // and would otherwise leave the comma in force for the tests that follow.
    std::locale::global(previous);
    double d = 0;
    ASSERT_TRUE(sf.getR(d));
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(bytesOf(out), "2.50000000");
}

// The delimiter is not part of the consumed count: "12", 1F, "34" consumes 2, so a caller has to
// step over the delimiter itself. A delimiter in first place therefore consumes 0, just like an
// empty range, and both give a subfield without a value.
TEST(VariableSubfields, EndAtTheDelimiterOrTheMaximum) {
    struct Case {
        const char* name;
        std::string data;
        int32_t maxLength;
        int32_t consumed;
        bool valued;
        std::string value;
    };
    // The literals are split after \x1f because a hexadecimal escape takes every hex digit that
    // follows, so "\x1f34" would be read as one oversized character.
    const Case cases[] = {
        {"delimiter",
         "12\x1f"
         "34",
         5, 2, true, "12"},
        {"no delimiter", "12345", 5, 5, true, "12345"},
        {"delimiter past the maximum", "123\x1f", 3, 3, true, "123"},
        {"delimiter first",
         "\x1f"
         "34",
         3, 0, false, ""},
        {"zero maximum", "", 0, 0, false, ""},
        {"negative maximum", "", -5, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> bytes(c.data.begin(), c.data.end());
        sc_Subfield sf = untouched();
        EXPECT_EQ(convA.makeVarSubfield(sf, bytes.data(), c.maxLength, '\x1f'), c.consumed);
        EXPECT_EQ(sf.getSubfieldType(), sc_Subfield::A);
        std::string s;
        // getA reports whether there is a value and is expected to leave the string empty when
        // there is none, which the next check relies on.
        EXPECT_EQ(sf.getA(s), c.valued);
        EXPECT_EQ(s, c.value);
    }
    sc_Subfield sf;
    // The delimiter is an argument, not a fixed byte. The count of 3 covers the leading space and
    // the two digits but not the semicolon.
    EXPECT_EQ(convI.makeVarSubfield(sf, " 42;9", 5, ';'), 3);
    int32_t i = 0;
    ASSERT_TRUE(sf.getI(i));
    EXPECT_EQ(i, 42);
}

// Start and length select a window of the data, and parsing stays inside it: "xx0345" from 2 over
// 3 characters sees "034" and gives 34, so a leading zero does not mean octal. A sign must be
// followed directly by a digit, hence "- 5" is 0, and a number beyond int32_t is 0 too, not the
// nearest limit.
TEST(SioUtils, GetLong) {
    const struct {
        std::string text;
        int32_t start, length, value;
    } cases[] = {
        {"  123", 0, 5, 123},
        {"12a45", 0, 5, 12},
        {"abcde", 0, 5, 0},
        {"-0001", 0, 5, -1},
        {"+0042", 0, 5, 42},
        {"\t\n 7", 0, 4, 7},
        {"xx0345", 2, 3, 34},
        {std::string("1\0"
                     "23",
                     4),
         0, 4, 1},
        {"- 5", 0, 3, 0},
        {"99999999999", 0, 11, 0},
        {"2147483647", 0, 10, 2147483647},
        {"12", 0, 0, 0},
        {"12", 0, -3, 0},
    };
    for (const auto& c : cases) {
        std::vector<char> bytes(c.text.begin(), c.text.end());
        EXPECT_EQ(sio_Utils::getLong(bytes.data(), c.start, c.length), c.value) << c.text;
    }
}

TEST(SioUtils, GetString) {
    // The array has no terminating zero, so reading "CDEF" must stop by length at its last byte.
    // The zero in the middle ends the first string at "AB" although five bytes are offered.
    const char data[] = {'A', 'B', '\0', 'C', 'D', 'E', 'F'};
    EXPECT_EQ(sio_Utils::getString(data, 0, 5), "AB");
    EXPECT_EQ(sio_Utils::getString(data, 3, 4), "CDEF");
    EXPECT_EQ(sio_Utils::getString(data, 3, 2), "CD");
    EXPECT_EQ(sio_Utils::getString(data, 3, 0), "");
    EXPECT_EQ(sio_Utils::getString(data, 3, -1), "");
}

TEST(Encoding, WritesTheTextAndBinaryForms) {
    struct Case {
        const char* name;
        std::function<int32_t(sio_Buffer&)> write;
        int32_t result;
        std::string bytes;
    };
    // The subfield named null is never given a value; it stands for missing data in the cases
    // below.
    sc_Subfield a, i, neg, r, s, bi16, bi24, bui32, bfp32, bfp64, null;
    a.setA("AB");
    i.setI(12345);
    neg.setI(-42);
    r.setR(1.5);
    s.setS(1500.0);
    bi16.setBI16(-2);
    bi24.setBI24(-8388608);
    bui32.setBUI32(4294967295u);
    bfp32.setBFP32(1.5f);
    bfp64.setBFP64(1.5);
    const Case cases[] = {
        {"A", [&](sio_Buffer& b) { return convA.addSubfield(a, b); }, 0, "AB"},
        {"A padded", [&](sio_Buffer& b) { return convA.addFixedSubfield(a, 4, b); }, 0, "AB  "},
        {"A cut", [&](sio_Buffer& b) { return convA.addFixedSubfield(a, 1, b); }, 0, "A"},
        {"A no text", [&](sio_Buffer& b) { return convA.addFixedSubfield(null, 3, b); }, 0, "   "},
        {"A wrong kind", [&](sio_Buffer& b) { return convA.addSubfield(i, b); }, 0, ""},
        {"I", [&](sio_Buffer& b) { return convI.addSubfield(neg, b); }, 0, "-42"},
        {"I sign before zero fill",
         [&](sio_Buffer& b) { return convI.addFixedSubfield(neg, 6, b); }, 0, "-00042"},
        {"I cut", [&](sio_Buffer& b) { return convI.addFixedSubfield(i, 3, b); }, 0, "123"},
        {"I no value", [&](sio_Buffer& b) { return convI.addFixedSubfield(null, 3, b); }, -1, ""},
        {"R", [&](sio_Buffer& b) { return convR.addSubfield(r, b); }, 0, "1.50000000"},
        {"R fixed", [&](sio_Buffer& b) { return convR.addFixedSubfield(r, 10, b); }, 0,
         "1.50000000"},
        {"R fixed cut", [&](sio_Buffer& b) { return convR.addFixedSubfield(r, 3, b); }, 0, "1.5"},
        {"R wrong type", [&](sio_Buffer& b) { return convR.addFixedSubfield(s, 3, b); }, -1, ""},
        {"S", [&](sio_Buffer& b) { return convS.addSubfield(s, b); }, 0, "1.500000E+03"},
        {"S fixed", [&](sio_Buffer& b) { return convS.addFixedSubfield(s, 14, b); }, 0,
         "  1.500000E+03"},
        {"BI16", [&](sio_Buffer& b) { return convBI16.addSubfield(bi16, b); }, 1, "\xFF\xFE"},
        {"BI24", [&](sio_Buffer& b) { return convBI24.addFixedSubfield(bi24, 0, b); }, 1,
         std::string("\x80\x00\x00", 3)},
        {"BUI32", [&](sio_Buffer& b) { return convBUI32.addSubfield(bui32, b); }, 1,
         "\xFF\xFF\xFF\xFF"},
        {"BFP32", [&](sio_Buffer& b) { return convBFP32.addSubfield(bfp32, b); }, 1,
         std::string("\x3F\xC0\x00\x00", 4)},
        {"BFP64", [&](sio_Buffer& b) { return convBFP64.addSubfield(bfp64, b); }, 1,
         std::string("\x3F\xF8\x00\x00\x00\x00\x00\x00", 8)},
        {"binary wrong type", [&](sio_Buffer& b) { return convBI32.addSubfield(bi16, b); }, 0, ""},
        {"empty subfield", [&](sio_Buffer& b) { return convBI32.addEmptySubfield(b); }, 1, "\x1f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sio_Buffer buffer;
        EXPECT_EQ(c.write(buffer), c.result);
        // The bytes are compared after failures as well, so a rejected subfield must leave the
        // buffer empty.
        EXPECT_EQ(bytesOf(buffer), c.bytes);
    }
}

TEST(Encoding, BinaryKindsRoundTrip) {
    struct Case {
        const sio_8211Converter& conv;
        std::function<void(sc_Subfield&)> set;
        int32_t bits;
    };
    // The unsigned values lie above the signed maximum of their width, so a decoder that mixed up
    // the kinds would be noticed: 200 would come back as -56 and 40000 as -25536. BI8 and BI16 use
    // their lowest values.
    const Case cases[] = {
        {convBI8, [](sc_Subfield& s) { s.setBI8(-128); }, 8},
        {convBI16, [](sc_Subfield& s) { s.setBI16(-32768); }, 16},
        {convBI24, [](sc_Subfield& s) { s.setBI24(-5); }, 24},
        {convBI32, [](sc_Subfield& s) { s.setBI32(-123456789); }, 32},
        {convBUI8, [](sc_Subfield& s) { s.setBUI8(200); }, 8},
        {convBUI16, [](sc_Subfield& s) { s.setBUI16(40000); }, 16},
        {convBUI24, [](sc_Subfield& s) { s.setBUI24(10000000); }, 24},
        {convBUI32, [](sc_Subfield& s) { s.setBUI32(3000000000u); }, 32},
        {convBFP32, [](sc_Subfield& s) { s.setBFP32(-0.1f); }, 32},
        {convBFP64, [](sc_Subfield& s) { s.setBFP64(-0.1); }, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        sc_Subfield original;
        c.set(original);
        sio_Buffer buffer;
        ASSERT_EQ(c.conv.addSubfield(original, buffer), 1);
        // The length is checked before decoding, because the decoder is told c.bits and would read
        // past the end of a buffer that came out shorter.
        ASSERT_EQ(buffer.length(), c.bits / 8);
        sc_Subfield decoded;
        EXPECT_EQ(c.conv.makeFixedSubfield(decoded, buffer.data().data(), c.bits), c.bits / 8);
        // Equality covers the floating-point kinds too: writing and reading their bytes involves
        // no rounding, so even -0.1f must return unchanged.
        EXPECT_TRUE(decoded == original);
    }
}

TEST(ConverterFactory, LooksKindsUpByName) {
    sio_ConverterFactory* f = sio_ConverterFactory::instance();
    EXPECT_EQ(f, sio_ConverterFactory::instance());
    // Lookup ignores case, and the first digit after the prefix is enough to choose a width:
    // "BFP6", "bi1" and "bui3" find the 64, 16 and 32-bit kinds. Character kinds go by their first
    // letter, as "alpha" shows. Incomplete prefixes such as "B" and "BF", and widths a family
    // lacks, such as "BI4" and "BFP16", give a null pointer, which callers have to check.
    const struct {
        const char* name;
        const sio_8211Converter* expected;
    } cases[] = {
        {"BFP64", f->getBFP64()}, {"bfp64", f->getBFP64()}, {"BFP6", f->getBFP64()},
        {"BFP32", f->getBFP32()}, {"BI8", f->getBI8()},     {"BI16", f->getBI16()},
        {"bi1", f->getBI16()},    {"BI24", f->getBI24()},   {"BI32", f->getBI32()},
        {"BUI8", f->getBUI8()},   {"BUI16", f->getBUI16()}, {"BUI24", f->getBUI24()},
        {"bui3", f->getBUI32()},  {"A", f->getA()},         {"alpha", f->getA()},
        {"I", f->getI()},         {"R", f->getR()},         {"S", f->getS()},
        {"C", nullptr},           {"X", nullptr},           {"", nullptr},
        {"B", nullptr},           {"BX16", nullptr},        {"BI4", nullptr},
        {"BU16", nullptr},        {"BFP16", nullptr},       {"BF", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f->get(c.name), c.expected) << c.name;

    // Each kind has its own converter, of its own class.
    EXPECT_NE(f->getBI16(), f->getBUI16());
    // The cast checks the class of the object behind the base pointer; comparing pointers alone
    // would not notice two separate converters of the same class.
    EXPECT_NE(dynamic_cast<const sio_8211Converter_BUI16*>(f->getBUI16()), nullptr);
    EXPECT_NE(dynamic_cast<const sio_8211Converter_S*>(f->getS()), nullptr);
}

TEST(ConverterDictionary, DumpNamesTheSharedConverters) {
    sio_ConverterFactory* f = sio_ConverterFactory::instance();
    // A converter is named by identity, not by class: convBI16 has the same type as the factory's
    // BI16 converter but is another object, so it is dumped as "unknown". Entries are listed out
    // of order on purpose, since the dump is expected sorted by key.
    const sio_8211ConverterDictionary dictionary = {
        {"Y", f->getBFP64()}, {"ELEVATION", f->getBI16()},
        {"X", f->getBUI32()}, {"Z", &convBI16},  // not the factory's
        {"W", f->getA()},                        // a character kind
    };
    std::ostringstream out;
    sio_8211DumpConverterDictionary(dictionary, out);
    EXPECT_EQ(out.str(), "ELEVATION : BI16\nW : A\nX : BUI32\nY : BFP64\nZ : unknown\n");
}
