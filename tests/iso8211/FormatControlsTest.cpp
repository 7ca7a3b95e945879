// Format controls: building field formats from field descriptions, the parser's grammar,
// actions and errors, the printers, and construction from several threads.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "iso8211/sio_8211Converter.h"
#include "iso8211/sio_8211ConverterKinds.h"
#include "iso8211/sio_8211DDRField.h"
#include "iso8211/sio_8211FieldFormat.h"
#include "iso8211/sio_8211FormatControls.h"
#include "iso8211/sio_8211MakeFieldFormat.h"
#include "iso8211/sio_8211SubfieldFormat.h"

namespace {

// Identified by address in converterName(), so each needs to be one object for the whole run; the
// dictionary stores pointers to them.
const sio_8211Converter_BI16 elevationConverter;
const sio_8211Converter_BI32 coordinateConverter;

// Y maps to the 16-bit converter and X to the 32-bit one, so a repeated item such as 2B(32) over
// X!Y shows whether each label is looked up by itself. The static is set up once, even if several
// threads arrive first, and is only read afterwards.
const sio_8211ConverterDictionary& dictionary() {
    static const sio_8211ConverterDictionary d = {
        {"ELEVATION", &elevationConverter},
        {"X", &coordinateConverter},
        {"Y", &elevationConverter},
    };
    return d;
}

// Takes the codes as characters, which lets a test pass ones outside the enumerations; the
// enumeration setters ignore such values.
sio_8211DDRField description(char structCode, char typeCode, const std::string& labels,
                             const std::string& controls, const std::string& name = "Name") {
    sio_8211DDRField ddr;
    ddr.setDataStructCode(structCode);
    ddr.setDataTypeCode(typeCode);
    ddr.setDataFieldName(name);
    ddr.setArrayDescriptor(labels);
    ddr.setFormatControls(controls);
    return ddr;
}

// Unknown pointers become "?", so a wrong converter shows up as a difference in the compared text.
std::string converterName(const sio_8211Converter* c) {
    if (c == nullptr) return "-";
    if (c == &_A_converter) return "cA";
    if (c == &_I_converter) return "cI";
    if (c == &_R_converter) return "cR";
    if (c == &_S_converter) return "cS";
    if (c == &elevationConverter) return "cBI16";
    if (c == &coordinateConverter) return "cBI32";
    return "?";
}

// One subfield format as "LABEL:TYPE:fN:CONV" (fixed, length N) or "LABEL:TYPE:vHH:CONV"
// (variable, delimiter code HH); subfields separated by spaces.
std::string describe(const sio_8211FieldFormat& ff) {
    std::ostringstream out;
    for (const sio_8211SubfieldFormat& sf : ff) {
        if (out.tellp() > 0) out << " ";
        // The type is used as an index, which ties the letters to the enumeration's order: A is 0
        // and X is 6.
        out << sf.getLabel() << ":"
            << "AIRSCBX"[sf.getType()] << ":";
        if (sf.getFormat() == sio_8211SubfieldFormat::fixed) {
            out << "f" << sf.getLength();
        } else {
            // Without the step through unsigned char a delimiter such as 0xE9 would be
            // sign-extended where char is signed and print as ffffffe9. std::dec is needed because
            // std::hex sticks: a later length of 16 would print as f10.
            out << "v" << std::hex
                << static_cast<int>(static_cast<unsigned char>(sf.getDelimiter())) << std::dec;
        }
        out << ":" << converterName(sf.getConverter());
    }
    return out.str();
}

struct Built {
    bool result;
    std::string subfields;
    std::string stderrText;
};

Built build(const std::string& labels, const std::string& controls, char structCode = '1',
            const sio_8211ConverterDictionary* dict = &dictionary()) {
    sio_8211FieldFormat ff;
    // Parser errors go to stderr. GoogleTest allows one capture at a time, so this one has to end
    // before the next call of build().
    testing::internal::CaptureStderr();
    bool ok =
        sio_8211MakeFieldFormat(ff, description(structCode, '6', labels, controls), "TAG", dict);
    std::string err = testing::internal::GetCapturedStderr();
    return {ok, describe(ff), err};
}

const char kDefault[] = ":A:v1f:-";  // after the label: the format of an untouched subfield

}  // namespace

// A syntax error does not make sio_8211MakeFieldFormat return false: it still returns true,
// reports on stderr, and the items applied before the error keep their effect. Labels not reached
// keep the default format, so each case compares the whole list of subfields.
TEST(FormatControls, Cases) {
    struct Case {
        const char* name;
        std::string labels;
        std::string controls;
        bool syntaxError;
        std::string expected;
    };
    const std::string worked = "FMT:A:f4:cA NCOL:I:f6:cI XHRS:R:f20:cR YHRS:R:f20:cR";
    // A count repeats a single item over the next labels, but a counted group is applied once:
    // 3A(1) formats three labels, 2(A(3)) one. Counts 0 and 1 both apply once, and huge counts
    // stop at the last label. A width too big for 32 bits becomes 2147483647. Parsing ends at a
    // newline, a zero byte or a terminator, so text after it is no error. In (b12) the item b is
    // applied to P before the digits are refused, while in (A(B)) the item is never complete and P
    // stays untouched.
    const Case cases[] = {
        {"worked example", "FMT!NCOL!XHRS!YHRS", "(A(4),I(6),2R(20))", false, worked},
        {"fewer items than labels", "FMT!NCOL!XHRS!YHRS!Z", "(A(4),I(6),2R(20))", false,
         worked + " Z" + kDefault},
        {"binary from the dictionary", "ELEVATION", "(B(16))", false, "ELEVATION:B:f16:cBI16"},
        {"double parentheses", "ELEVATION", "((B(16)))", false, "ELEVATION:B:f16:cBI16"},
        {"variable by default", "P!Q", "(A,I)", false, "P:A:v1f:cA Q:I:v1f:cI"},
        {"group applies once", "P!Q", "(2(A(3)))", false, std::string("P:A:f3:cA Q") + kDefault},
        {"count three", "P!Q!R!T", "(3A(1))", false,
         std::string("P:A:f1:cA Q:A:f1:cA R:A:f1:cA T") + kDefault},
        {"count zero", "P!Q", "(0A)", false, std::string("P:A:v1f:cA Q") + kDefault},
        {"count one", "P!Q", "(1A)", false, std::string("P:A:v1f:cA Q") + kDefault},
        {"count copies the delimiter", "P!Q!R", "(3S(;))", false,
         "P:S:v3b:cS Q:S:v3b:cS R:S:v3b:cS"},
        {"count converts by each label", "X!Y", "(2B(32))", false, "X:B:f32:cBI32 Y:B:f32:cBI16"},
        {"delimiters", "P!Q", "(A(,),I(;))", false, "P:A:v2c:cA Q:I:v3b:cI"},
        {"space delimiter", "P", "(A( ))", false, "P:A:v20:cA"},
        {"lower case letters", "P!Q", "(a(4),i)", false, "P:A:f4:cA Q:I:v1f:cI"},
        {"field terminator ends", "P", "(A(4))\x1e", false, "P:A:f4:cA"},
        {"newline ends", "P", "(A(4))\nrest", false, "P:A:f4:cA"},
        {"unit terminator ends", "P", "(A(4))\x1f", false, "P:A:f4:cA"},
        {"zero byte ends", "P", std::string("(A(4))\0junk", 11), false, "P:A:f4:cA"},
        {"no converter for C and X", "P!Q!ELEVATION", "(C(2),X(3),B(8))", false,
         "P:C:f2:- Q:X:f3:- ELEVATION:B:f8:cBI16"},
        {"label missing from dictionary", "Z", "(B(16))", false, "Z:B:f16:-"},
        {"all seven letters", "A!B!C!D!E!F!G", "(A,I,R,S,C,B,X)", false,
         "A:A:v1f:cA B:I:v1f:cI C:R:v1f:cR D:S:v1f:cS E:C:v1f:- F:B:v1f:- G:X:v1f:-"},
        {"surplus items are ignored", "P", "(A(1),I(2),R(3))", false, "P:A:f1:cA"},
        {"no labels", "", "(A(1),I(2))", false, ""},
        {"huge count stops at the last label", "P!Q!R", "(999999999A(2))", false,
         "P:A:f2:cA Q:A:f2:cA R:A:f2:cA"},
        {"count beyond 32 bits", "P!Q", "(99999999999999999999I)", false, "P:I:v1f:cI Q:I:v1f:cI"},
        {"huge width", "P", "(A(99999999999))", false, "P:A:f2147483647:cA"},
        {"trailing comma", "P", "(A(4)),", true, "P:A:f4:cA"},
        {"unclosed", "P!Q", "(A(4)", true, std::string("P:A:f4:cA Q") + kDefault},
        {"no parentheses", "P", "A(4)", true, std::string("P") + kDefault},
        {"digits after letter", "P!Q", "(b12)", true, std::string("P:B:v1f:- Q") + kDefault},
        {"group without count", "P!Q", "((A(4),(B(16))))", true,
         std::string("P:A:f4:cA Q") + kDefault},
        {"group of two", "P!Q", "(2(A,I))", true, std::string("P:A:v1f:cA Q") + kDefault},
        {"empty controls", "P", "", true, std::string("P") + kDefault},
        {"empty controls, no labels", "", "", true, ""},
        {"empty list", "P", "()", true, std::string("P") + kDefault},
        {"letter as delimiter", "P", "(A(B))", true, std::string("P") + kDefault},
        {"unknown letter", "P", "(Q(4))", true, std::string("P") + kDefault},
        {"triple parentheses", "P", "(((A)))", true, std::string("P") + kDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built b = build(c.labels, c.controls);
        EXPECT_TRUE(b.result);
        EXPECT_EQ(b.subfields, c.expected);
        if (c.syntaxError) {
            // rfind with position 0 matches only at the start, so this tests the prefix; the
            // wording after it is left open.
            EXPECT_EQ(b.stderrText.rfind("parse error: ", 0), 0u) << b.stderrText;
            EXPECT_EQ(b.stderrText.back(), '\n');
        } else {
            EXPECT_EQ(b.stderrText, "");
        }
    }
}

TEST(FormatControls, NoDictionaryLeavesBinarySubfieldsWithoutConverter) {
    Built b = build("ELEVATION!P", "(B(16),A)", '1', nullptr);
    EXPECT_EQ(b.subfields, "ELEVATION:B:f16:- P:A:v1f:cA");
}

TEST(FormatControls, ArrayDescriptorLabels) {
    // A leading '*' marks repetition only with structure code '2'; with '0' and '1' it stays part
    // of the first label. An empty label ends the list: A!!B gives just A, !A gives none, and A!B!
    // loses nothing but its empty end.
    const struct {
        char structCode;
        const char* labels;
        const char* expected;
        bool repeating;
    } cases[] = {
        {'2', "*X!Y", "X Y", true}, {'1', "*X!Y", "*X Y", false}, {'0', "*X", "*X", false},
        {'2', "X!Y", "X Y", false}, {'1', "A!!B", "A", false},    {'1', "", "", false},
        {'1', "!A", "", false},     {'2', "*", "", true},         {'1', "A!B!", "A B", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.labels);
        sio_8211FieldFormat ff;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(sio_8211MakeFieldFormat(ff, description(c.structCode, '0', c.labels, "(A)"),
                                            "TAG", nullptr));
        testing::internal::GetCapturedStderr();
        std::string labels;
        for (const sio_8211SubfieldFormat& sf : ff)
            labels += (labels.empty() ? "" : " ") + sf.getLabel();
        EXPECT_EQ(labels, c.expected);
        EXPECT_EQ(ff.isRepeating(), c.repeating);
    }
}

TEST(FormatControls, CodesAreMappedOrRejected) {
    for (char s = '0'; s <= '3'; ++s) {
        for (char t = '0'; t <= '6'; ++t) {
            sio_8211FieldFormat ff;
            ASSERT_TRUE(sio_8211MakeFieldFormat(ff, description(s, t, "P", "(A)"), "T", nullptr));
            EXPECT_EQ(ff.getDataStructCode(), s - '0');
            EXPECT_EQ(ff.getDataTypeCode(), t - '0');
        }
    }
    // '/' and '4' are the characters just below and above the valid structure codes, '7' the one
    // above the type codes. One invalid code is enough for a refusal, as in {'1', '7'}.
    const struct {
        char s, t;
    } bad[] = {{'4', '0'}, {'/', '0'}, {' ', '1'}, {'1', '7'}, {'0', ' '}, {'\0', '\0'}};
    for (const auto& c : bad) {
        sio_8211FieldFormat ff;
        EXPECT_FALSE(sio_8211MakeFieldFormat(ff, description(c.s, c.t, "P!Q", "(A,I)", "Cells"),
                                             "CEL0", &dictionary()));
        // Tag and name are set even on refusal, but no subfield is built from the labels.
        EXPECT_EQ(ff.getTag(), "CEL0");
        EXPECT_EQ(ff.getName(), "Cells");
        EXPECT_TRUE(ff.empty());
    }
}

TEST(FieldFormat, DefaultsCopiesAndComparisons) {
    sio_8211FieldFormat ff;
    EXPECT_EQ(ff.getDataStructCode(), sio_8211FieldFormat::elementary);
    EXPECT_EQ(ff.getDataTypeCode(), sio_8211FieldFormat::implicit_point);
    EXPECT_EQ(ff.getFieldTerm(), ';');
    EXPECT_EQ(ff.getUnitTerm(), '&');
    EXPECT_FALSE(ff.isRepeating());
    EXPECT_TRUE(ff.empty());

    sio_8211SubfieldFormat sf;
    EXPECT_EQ(sf.getType(), sio_8211SubfieldFormat::A);
    EXPECT_EQ(sf.getFormat(), sio_8211SubfieldFormat::variable);
    EXPECT_EQ(sf.getDelimiter(), '\x1f');
    EXPECT_EQ(sf.getConverter(), nullptr);
    // Length and delimiter exclude each other: whichever is set last decides between fixed and
    // variable.
    sf.setLength(7);
    EXPECT_EQ(sf.getFormat(), sio_8211SubfieldFormat::fixed);
    sf.setDelimiter(';');
    EXPECT_EQ(sf.getFormat(), sio_8211SubfieldFormat::variable);
    EXPECT_EQ(sf.getDelimiter(), ';');

    ASSERT_TRUE(
        sio_8211MakeFieldFormat(ff, description('1', '6', "P!Q", "(A(2),I(3))"), "DDSH", nullptr));
    // The copy owns its subfields: changing its first length to 99 leaves 2 in the source.
    sio_8211FieldFormat copy(ff);
    copy.front().setLength(99);
    copy.setTag("LDEF");
    EXPECT_EQ(ff.front().getLength(), 2);
    // Starting with three subfields against two in the source shows that assignment replaces the
    // list and neither appends nor leaves a remainder.
    sio_8211FieldFormat assigned;
    assigned.push_back(sio_8211SubfieldFormat());
    assigned.push_back(sio_8211SubfieldFormat());
    assigned.push_back(sio_8211SubfieldFormat());
    assigned = ff;
    EXPECT_EQ(describe(assigned), describe(ff));
    EXPECT_EQ(assigned.getDataTypeCode(), sio_8211FieldFormat::mixed_data_type);

    EXPECT_TRUE(ff == assigned);
    EXPECT_FALSE(ff == copy);
    EXPECT_TRUE(ff < copy);  // "DDSH" < "LDEF"
    EXPECT_TRUE(copy > ff);
    EXPECT_FALSE(ff < assigned);
    // Against a string the tag is compared, and it has to match in full: DDSH is not equal to
    // DDSHX.
    EXPECT_TRUE(ff == std::string("DDSH"));
    EXPECT_TRUE(ff != std::string("DDSHX"));
    EXPECT_FALSE(ff != std::string("DDSH"));
}

TEST(FieldFormat, Printing) {
    sio_8211FieldFormat ff;
    ASSERT_TRUE(sio_8211MakeFieldFormat(
        ff, description('2', '6', "*FMT!ZVAL", "(A(4),B)", "Cell Values"), "CVLS", &dictionary()));
    std::ostringstream a, e;
    // The printer writes a converter as its address in hex without 0x, which can differ from run
    // to run, so the expected text is built from the live object. ZVAL is not in the dictionary
    // and prints 0.
    a << std::hex << reinterpret_cast<std::uintptr_t>(&_A_converter);
    const std::string expected =
        "CVLS : Cell Values\t(repeating)\n\tis array\n\tis mixed data type\n\t"
        "subfield format: (FMT,A,fixed,4," +
        a.str() +
        ")\n\t"
        "subfield format: (ZVAL,B,variable,[1f],0)\n\t";
    std::ostringstream out;
    out << ff << 255;
    EXPECT_EQ(out.str(), expected + "255");  // the stream is back in decimal

    const char* structPhrases[] = {"is elementary", "is vector", "is array", "is concatenated"};
    const char* typePhrases[] = {"is character string",     "is implicit point",
                                 "is explicit point",       "is explicit point, scaled",
                                 "is character bit string", "is bit string",
                                 "is mixed data type"};
    for (int s = 0; s < 4; ++s) {
        for (int t = 0; t < 7; ++t) {
            sio_8211FieldFormat f;
            f.setTag("T");
            f.setName("N");
            f.setDataStructCode(static_cast<sio_8211FieldFormat::data_struct_code>(s));
            f.setDataTypeCode(static_cast<sio_8211FieldFormat::data_type_code>(t));
            std::ostringstream o;
            o << f;
            // Without subfields or repetition the text ends right after the type phrase with its
            // line break and tab.
            EXPECT_EQ(o.str(), std::string("T : N\n\t") + structPhrases[s] + "\n\t" +
                                   typePhrases[t] + "\n\t");
        }
    }

    sio_8211SubfieldFormat sf;
    sf.setLabel("L");
    sf.setType(sio_8211SubfieldFormat::X);
    sf.setDelimiter('\xE9');
    std::ostringstream o;
    o << sf;
    EXPECT_EQ(o.str(), "subfield format: (L,X,variable,[e9],0)");
}

// Nesting through "n(item)" grows the parser's stack by two entries a level; it holds at
// most 10,000 entries. "(" + d levels of "1(" + "A" + ")" * d + ")" needs 2 * d + 4 (the
// first entry, "(", two a level, and the inner item with the ")" that closes its level).
TEST(FormatControls, DeepNestingOverflowsTheParserStack) {
    auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string s = open;
        for (int i = 0; i < depth; ++i)
            s += "1(";
        return s + "A" + std::string(depth, ')') + close;
    };
    // 2 * 4998 + 4 is exactly 10,000, so this is the last depth that fits.
    Built fits = build("P", nested(4998, "(", ")"));
    EXPECT_EQ(fits.stderrText, "");
    EXPECT_EQ(fits.subfields, "P:A:v1f:cA");

    // One level more needs 10,002. The overflow comes before any item is applied, so P keeps its
    // default.
    Built over = build("P", nested(4999, "(", ")"));
    EXPECT_EQ(over.stderrText.rfind("parser stack overflow: ", 0), 0u) << over.stderrText;
    EXPECT_EQ(over.subfields, std::string("P") + kDefault);

    // This would need 400,004 entries; the parser has to give up at the limit however long the
    // input is.
    Built deep = build("P", nested(200000, "(", ")"));
    EXPECT_EQ(deep.stderrText.rfind("parser stack overflow: ", 0), 0u);

    // Growing past the first allocation (200 entries) keeps what was pushed before.
    Built medium = build("P!Q", nested(150, "(", ",I(3))"));
    // 150 levels need 304 entries, so the stack grows while the nest is open; the item for Q shows
    // that parsing goes on correctly behind it.
    EXPECT_EQ(medium.stderrText, "");
    EXPECT_EQ(medium.subfields, "P:A:v1f:cA Q:I:f3:cI");
}

// The reference texts are made on one thread first; then every thread rebuilds the same formats
// and compares. Parser state shared between calls could show up as a mismatch.
TEST(FormatControls, ConcurrentConstructionGivesIdenticalFormats) {
    const sio_8211DDRField descriptions[] = {
        description('1', '6', "FMT!NCOL!XHRS!YHRS", "(A(4),I(6),2R(20))"),
        description('2', '5', "*ELEVATION", "(B(16))"),
        description('1', '6', "X!Y!P", "(2B(32),S(;))"),
        description('1', '0', "P!Q", "(b12)"),  // a syntax error on the way
    };
    std::vector<std::string> reference;
    // The capture redirects stderr for the whole process, so it starts before the threads exist
    // and ends after they are joined. The fourth description writes an error on every build.
    testing::internal::CaptureStderr();
    for (const sio_8211DDRField& d : descriptions) {
        sio_8211FieldFormat ff;
        sio_8211MakeFieldFormat(ff, d, "TAG", &dictionary());
        std::ostringstream out;
        out << ff;
        reference.push_back(out.str());
    }

    constexpr int kThreads = 8;
    constexpr int kCalls = 1000;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it while the thread runs; the rest is
        // shared by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                // Threads start at different descriptions: at i = 0 threads 1 and 5 both take
                // number 1 while thread 2 takes number 2, so like and unlike inputs can be parsed
                // side by side. The 4 has to match the number of descriptions.
                const int k = (t + i) % 4;
                sio_8211FieldFormat ff;
                sio_8211MakeFieldFormat(ff, descriptions[k], "TAG", &dictionary());
                std::ostringstream out;
                out << ff;
                if (out.str() != reference[k]) ++mismatches[t];
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    testing::internal::GetCapturedStderr();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}
