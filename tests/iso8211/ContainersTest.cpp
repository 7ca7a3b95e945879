// Decoded record containers: typed getters and setters, conversions, equality, printing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "iso8211/sc_Field.h"
#include "iso8211/sc_MultiTypeValue.h"
#include "iso8211/sc_Record.h"
#include "iso8211/sc_Subfield.h"

namespace {

// Goes through the stream operator, so the strings expected below fix its exact layout: tab,
// mnemonic, " : ", name, " = ", the value and the type in parentheses. A subfield ends without a
// newline; the field printer adds that.
std::string print(const sc_Subfield& sf) {
    std::ostringstream out;
    out << sf;
    return out.str();
}

// Names of the typed getters of `sf` that succeed, in declaration order.
std::string succeedingGetters(const sc_Subfield& sf) {
    std::string s;
    // Scratch outputs shared by several getters. Only the returned bool is used, so they are
    // neither initialised nor read.
    int32_t l;
    uint32_t ul;
    double d;
    float f;
    std::string str;
    // Puts a comma before each name but the first, so getA and getI both succeeding would give
    // "A,I", which matches no expected name.
    auto add = [&s](bool ok, const char* name) {
        if (ok) s += std::string(s.empty() ? "" : ",") + name;
    };
    // getInt, getFloat and getDouble are left out because they convert between kinds and would
    // succeed for more than one type.
    add(sf.getA(str), "A");
    add(sf.getC(str), "C");
    add(sf.getI(l), "I");
    add(sf.getR(d), "R");
    add(sf.getS(d), "S");
    add(sf.getBI8(l), "BI8");
    add(sf.getBI16(l), "BI16");
    add(sf.getBI24(l), "BI24");
    add(sf.getBI32(l), "BI32");
    add(sf.getBUI8(ul), "BUI8");
    add(sf.getBUI16(ul), "BUI16");
    add(sf.getBUI24(ul), "BUI24");
    add(sf.getBUI32(ul), "BUI32");
    add(sf.getBFP32(f), "BFP32");
    add(sf.getBFP64(d), "BFP64");
    return s;
}

// The name is also the expected result of succeedingGetters, so it must match a label there
// exactly. The printed type can differ from it: BFP32 prints as FP32.
struct SetterCase {
    const char* name;
    std::function<void(sc_Subfield&)> set;
    sc_Subfield::SubfieldType type;
    const char* printed;  // after "\tM : N = "
};

}  // namespace

TEST(ScSubfield, NewSubfieldIsAnUnvaluedInteger) {
    sc_Subfield sf;
    EXPECT_EQ(sf.getSubfieldType(), sc_Subfield::I);
    EXPECT_TRUE(sf.getValue().null());
    // 77 marks the output, so the check after both refused getters shows that neither wrote to it.
    int32_t i = 77;
    EXPECT_FALSE(sf.getI(i));
    EXPECT_FALSE(sf.getInt(i));
    EXPECT_EQ(i, 77);
    // Mnemonic and name are both empty, which leaves two spaces between the colon and the equals
    // sign.
    EXPECT_EQ(print(sf), "\t :  = null value (I)");
    EXPECT_EQ(succeedingGetters(sf), "");
}

// Each setter sets its type; only the getter of exactly that type succeeds.
TEST(ScSubfield, OnlyTheGetterOfTheSetTypeSucceeds) {
    // Several values sit at the edge of their range, where a wrong width or sign would show:
    // 8388607 is 2^23-1, 16777215 is 2^24-1, and 4294967295 would print as -1 if taken as signed.
    // Reals print with eight decimals.
    const std::vector<SetterCase> cases = {
        {"A", [](sc_Subfield& s) { s.setA("x"); }, sc_Subfield::A, "x (A)"},
        {"C", [](sc_Subfield& s) { s.setC("c "); }, sc_Subfield::C, "c  (C)"},
        {"I", [](sc_Subfield& s) { s.setI(-7); }, sc_Subfield::I, "-7 (I)"},
        {"R", [](sc_Subfield& s) { s.setR(-2.7); }, sc_Subfield::R, "-2.70000000 (R)"},
        {"S", [](sc_Subfield& s) { s.setS(12.25); }, sc_Subfield::S, "12.25000000 (S)"},
        {"BI8", [](sc_Subfield& s) { s.setBI8(-1); }, sc_Subfield::BI8, "-1 (BI8)"},
        {"BI16", [](sc_Subfield& s) { s.setBI16(-2); }, sc_Subfield::BI16, "-2 (BI16)"},
        {"BI24", [](sc_Subfield& s) { s.setBI24(8388607); }, sc_Subfield::BI24, "8388607 (BI24)"},
        {"BI32", [](sc_Subfield& s) { s.setBI32(INT32_MIN); }, sc_Subfield::BI32,
         "-2147483648 (BI32)"},
        {"BUI8", [](sc_Subfield& s) { s.setBUI8(255); }, sc_Subfield::BUI8, "255 (BUI8)"},
        {"BUI16", [](sc_Subfield& s) { s.setBUI16(65534); }, sc_Subfield::BUI16, "65534 (BUI16)"},
        {"BUI24", [](sc_Subfield& s) { s.setBUI24(16777215); }, sc_Subfield::BUI24,
         "16777215 (BUI24)"},
        {"BUI32", [](sc_Subfield& s) { s.setBUI32(4294967295u); }, sc_Subfield::BUI32,
         "4294967295 (BUI32)"},
        {"BFP32", [](sc_Subfield& s) { s.setBFP32(1.5f); }, sc_Subfield::BFP32,
         "1.50000000 (FP32)"},
        {"BFP64", [](sc_Subfield& s) { s.setBFP64(0.125); }, sc_Subfield::BFP64,
         "0.12500000 (FP64)"},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor takes the name first and the mnemonic second, while printing puts the
        // mnemonic first.
        sc_Subfield sf("N", "M");
        c.set(sf);
        EXPECT_EQ(sf.getSubfieldType(), c.type);
        EXPECT_EQ(succeedingGetters(sf), c.name);
        EXPECT_EQ(print(sf), std::string("\tM : N = ") + c.printed);

        // Made null, the type stays and every getter fails.
        sf.setUnvalued();
        EXPECT_EQ(sf.getSubfieldType(), c.type);
        EXPECT_EQ(succeedingGetters(sf), "");
        // A find result of 0 means the text starts with this prefix. The type that follows differs
        // from case to case and is not compared.
        EXPECT_EQ(print(sf).find("\tM : N = null value ("), 0u);
    }
}

TEST(ScSubfield, ConversionsGoByValueKind) {
    struct Case {
        const char* name;
        std::function<void(sc_Subfield&)> set;
        bool ok;
        int32_t i;
        float f;
        double d;
    };
    // An unsigned value above INT32_MAX wraps in getInt: 4294967295 - 2^32 = -1. As a float the
    // same value rounds up to 4294967296, as 24 significant bits cannot hold it. Reals are cut
    // towards zero, so -2.7 gives -2. Text is refused even when it reads as a number, as "7" does.
    const Case cases[] = {
        {"BFP32 1.5", [](sc_Subfield& s) { s.setBFP32(1.5f); }, true, 1, 1.5f, 1.5},
        {"BUI32 max", [](sc_Subfield& s) { s.setBUI32(4294967295u); }, true, -1, 4294967296.0f,
         4294967295.0},
        {"BUI32 2^31", [](sc_Subfield& s) { s.setBUI32(2147483648u); }, true, INT32_MIN,
         2147483648.0f, 2147483648.0},
        {"R -2.7", [](sc_Subfield& s) { s.setR(-2.7); }, true, -2, -2.7f, -2.7},
        {"I -5", [](sc_Subfield& s) { s.setI(-5); }, true, -5, -5.0f, -5.0},
        {"BI16 -2", [](sc_Subfield& s) { s.setBI16(-2); }, true, -2, -2.0f, -2.0},
        {"A", [](sc_Subfield& s) { s.setA("7"); }, false, 0, 0, 0},
        {"null", [](sc_Subfield& s) { s.setUnvalued(); }, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sc_Subfield sf;
        c.set(sf);
        // 99 is expected by no row, so finding it afterwards proves that a refused conversion left
        // the output alone.
        int32_t i = 99;
        float f = 99.0f;
        double d = 99.0;
        EXPECT_EQ(sf.getInt(i), c.ok);
        EXPECT_EQ(sf.getFloat(f), c.ok);
        EXPECT_EQ(sf.getDouble(d), c.ok);
        EXPECT_EQ(i, c.ok ? c.i : 99);
        EXPECT_EQ(f, c.ok ? c.f : 99.0f);
        EXPECT_EQ(d, c.ok ? c.d : 99.0);
    }
}

// Converting a double outside the 32-bit range directly would be undefined behaviour.
TEST(ScSubfield, GetIntSaturatesDoublesOutsideTheRangeAndRefusesNaN) {
    // Reals are clamped to the nearest limit, unlike unsigned integers, which wrap in the
    // conversions above. NaN has no nearest limit, so it is the one real here for which getInt
    // returns false.
    sc_Subfield sf;
    int32_t i = 0;
    sf.setR(1e20);
    ASSERT_TRUE(sf.getInt(i));
    EXPECT_EQ(i, INT32_MAX);
    sf.setR(-1e20);
    ASSERT_TRUE(sf.getInt(i));
    EXPECT_EQ(i, INT32_MIN);
    // This lies below INT32_MIN, yet cutting the fraction gives exactly INT32_MIN, so clamping and
    // truncation agree.
    sf.setR(-2147483648.9);
    ASSERT_TRUE(sf.getInt(i));
    EXPECT_EQ(i, INT32_MIN);
    sf.setR(std::nan(""));
    // i still holds INT32_MIN from the previous step; a fresh value shows that the refusal writes
    // nothing.
    i = 5;
    EXPECT_FALSE(sf.getInt(i));
    EXPECT_EQ(i, 5);
}

TEST(ScMultiTypeValue, GettersByKind) {
    sc_MultiTypeValue v;
    EXPECT_TRUE(v.null());
    EXPECT_EQ(v.getValueType(), sc_MultiTypeValue::nullValue);

    v.setUnsignedLong(4294967295u);
    int32_t l = 0;
    // The output receives the same 32 bits read as signed, so callers must go by the return value
    // and not by a changed output.
    EXPECT_FALSE(v.getLong(l));
    EXPECT_EQ(l, -1);  // written although refused
    uint32_t ul = 0;
    EXPECT_TRUE(v.getUnsignedLong(ul));
    EXPECT_EQ(ul, 4294967295u);

    // The opposite direction is accepted: a signed value can be read as unsigned, and -1 comes
    // back as 4294967295. ul is cleared first because it already holds that number.
    v.setLong(-1);
    ul = 0;
    EXPECT_TRUE(v.getUnsignedLong(ul));
    EXPECT_EQ(ul, 4294967295u);
    double d = 3.0;
    std::string s = "keep";
    EXPECT_FALSE(v.getDouble(d));
    EXPECT_FALSE(v.getString(s));
    EXPECT_EQ(d, 3.0);
    EXPECT_EQ(s, "keep");

    v.setString("text");
    EXPECT_TRUE(v.getString(s));
    EXPECT_EQ(s, "text");
    // A string is refused without touching the output, unlike the unsigned value above.
    l = 8;
    EXPECT_FALSE(v.getLong(l));
    EXPECT_EQ(l, 8);

    // Back to a number: the string is gone, also from copies.
    v.setDouble(2.5);
    sc_MultiTypeValue copy(v);
    // s still holds "text" from the earlier read, so only the return value tells that the copy has
    // no string.
    EXPECT_FALSE(copy.getString(s));
    EXPECT_TRUE(copy.getDouble(d));
    EXPECT_EQ(d, 2.5);

    v.setNull();
    EXPECT_TRUE(v.null());
    EXPECT_TRUE(sc_MultiTypeValue(v).null());
}

TEST(ScMultiTypeValue, CopiesOwnTheirString) {
    sc_MultiTypeValue a;
    a.setString("first");
    // b is made by the copy constructor and c by assignment over a number, so both ways of copying
    // are covered before a changes.
    sc_MultiTypeValue b(a);
    sc_MultiTypeValue c;
    c.setLong(3);
    c = a;
    a.setString("second");
    std::string s;
    ASSERT_TRUE(b.getString(s));
    EXPECT_EQ(s, "first");
    ASSERT_TRUE(c.getString(s));
    EXPECT_EQ(s, "first");
    // Through the alias c is assigned to itself. An operator that released its own string before
    // copying would lose "first" here.
    sc_MultiTypeValue& self = c;
    c = self;
    ASSERT_TRUE(c.getString(s));
    EXPECT_EQ(s, "first");
}

TEST(ScMultiTypeValue, Equality) {
    auto str = [](const char* s) {
        sc_MultiTypeValue v;
        v.setString(s);
        return v;
    };
    auto lng = [](int32_t x) {
        sc_MultiTypeValue v;
        v.setLong(x);
        return v;
    };
    auto ulng = [](uint32_t x) {
        sc_MultiTypeValue v;
        v.setUnsignedLong(x);
        return v;
    };
    auto dbl = [](double x) {
        sc_MultiTypeValue v;
        v.setDouble(x);
        return v;
    };
    struct Case {
        const char* name;
        sc_MultiTypeValue a, b;
        bool equal;
    };
    // Strings compare after trailing spaces are clipped, so "AB  " equals "AB". A string of spaces
    // alone is not clipped, which keeps "", " " and "  " apart. Kinds must match before values
    // count: signed 5 differs from unsigned 5 and from 5.0.
    const Case cases[] = {
        {"trailing spaces ignored", str("AB"), str("AB  "), true},
        {"leading spaces count", str("  AB"), str("AB"), false},
        {"spaces only are kept", str(""), str("   "), false},
        {"different spaces only", str(" "), str("  "), false},
        {"tab is text", str("AB\t"), str("AB"), false},
        {"signed", lng(5), lng(5), true},
        {"signed differs", lng(5), lng(6), false},
        {"signed vs unsigned", lng(5), ulng(5), false},
        {"unsigned", ulng(4000000000u), ulng(4000000000u), true},
        {"double", dbl(1.5), dbl(1.5), true},
        {"double differs", dbl(1.5), dbl(1.5000001), false},
        {"double vs signed", dbl(5), lng(5), false},
        {"null", sc_MultiTypeValue(), sc_MultiTypeValue(), true},
        {"null vs string", sc_MultiTypeValue(), str(""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Checking both orders and the negated operator keeps equality symmetric and != its exact
        // opposite.
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
    // NaN is unequal to itself as a plain double, so the first result shows that an object
    // compared with itself is equal whatever it holds.
    sc_MultiTypeValue nan = dbl(std::nan(""));
    EXPECT_TRUE(nan == nan);  // the same object
    EXPECT_FALSE(nan == dbl(std::nan("")));
}

TEST(ScSubfield, EqualityComparesMnemonicNameTypeAndValue) {
    sc_Subfield base("N", "M");
    base.setR(1.0);
    sc_Subfield same("N", "M");
    same.setR(1.0);
    EXPECT_TRUE(base == same);
    EXPECT_FALSE(base != same);

    // Each variant differs from base in one property only. otherType holds the same 1.0 under S
    // instead of R, so only the type can tell the two apart.
    sc_Subfield otherName("X", "M");
    otherName.setR(1.0);
    sc_Subfield otherMnemonic("N", "X");
    otherMnemonic.setR(1.0);
    sc_Subfield otherType("N", "M");
    otherType.setS(1.0);
    sc_Subfield otherValue("N", "M");
    otherValue.setR(2.0);
    for (const sc_Subfield* sf : {&otherName, &otherMnemonic, &otherType, &otherValue}) {
        EXPECT_FALSE(base == *sf);
        EXPECT_TRUE(base != *sf);
    }
}

TEST(ClipTrailingSpaces, RemovesOnlyTrailingSpaces) {
    // Clipping stops at the first character from the end that is not a space, and a tab counts as
    // text: "abc \t " loses one space. A string of spaces comes back whole, so a blank value stays
    // distinct from an empty one.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"abc \t ", "abc \t"}, {"   ", "   "}, {"", ""}, {"a", "a"}, {"ab  ", "ab"}, {" a ", " a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clipTrailingSpaces(c.in), c.out) << "[" << c.in << "]";
}

TEST(ScPrinting, FieldAndRecord) {
    sc_Field field("Data Dictionary/Schema", "DDSH");
    sc_Subfield sf;
    sf.setMnemonic("FMT");
    sf.setA("BI16");
    field.push_back(sf);
    // The field heads its text with mnemonic and name, then gives each subfield a line. FMT has no
    // name, hence the two spaces after its colon.
    const std::string fieldText = "DDSH : Data Dictionary/Schema\n\tFMT :  = BI16 (A)\n";

    std::ostringstream f;
    f << field;
    EXPECT_EQ(f.str(), fieldText);

    sc_Record record;
    record.push_back(field);
    std::ostringstream r;
    r << record;
    // The record adds one newline after the field, which shows as a blank line.
    EXPECT_EQ(r.str(), fieldText + "\n");
}

TEST(ScPrinting, RealsLeaveTheStreamInFixedNotation) {
    sc_Subfield sf;
    sf.setR(1.5);
    std::ostringstream out;
    // Fixed notation and the precision of eight stay set on the stream, so the plain 2.25 that
    // follows prints as 2.25000000.
    out << sf << " " << 2.25;
    EXPECT_EQ(out.str(), "\t :  = 1.50000000 (R) 2.25000000");
}

TEST(ScField, SettersReturnTheStoredStringAndCopiesAreDeep) {
    sc_Field field;
    EXPECT_EQ(field.getName(), "");
    EXPECT_EQ(field.getMnemonic(), "");
    EXPECT_EQ(field.setName("Cell Values"), "Cell Values");
    EXPECT_EQ(field.setMnemonic("CVLS"), "CVLS");
    // The arguments are name and mnemonic, in the order of the subfield constructor.
    field.emplace_back("ELEVATION", "");
    field.back().setBI16(12);

    sc_Field copy(field);
    // Writing 13 into the copy must leave the original's 12 in place, which would fail if the two
    // shared their subfields.
    copy.front().setBI16(13);
    copy.setName("other");
    int32_t v = 0;
    ASSERT_TRUE(field.front().getBI16(v));
    EXPECT_EQ(v, 12);
    EXPECT_EQ(field.getName(), "Cell Values");

    sc_Subfield sf;
    EXPECT_EQ(sf.setName("NAME"), "NAME");
    EXPECT_EQ(sf.setMnemonic("MN"), "MN");
}

// The list operations the record decoder relies on to reuse its containers in place.
TEST(ScRecord, ListOperations) {
    sc_Record record;
    EXPECT_TRUE(record.empty());
    for (const char* m : {"A", "B", "C", "D", "E"})
        record.emplace_back("", m);
    ASSERT_EQ(record.size(), 5u);
    EXPECT_EQ(record[2].getMnemonic(), "C");

    // Removing B moves the later fields down by one, so C is now at index 1.
    record.erase(record.begin() + 1);
    EXPECT_EQ(record[1].getMnemonic(), "C");
    // The range runs from index 2 to the end and removes D and E, leaving A and C.
    record.erase(record.begin() + 2, record.end());
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record.front().getMnemonic(), "A");
    EXPECT_EQ(record.back().getMnemonic(), "C");

    // Growing keeps A and C and appends two default fields, whose mnemonics are empty.
    record.resize(4);
    EXPECT_EQ(record.size(), 4u);
    EXPECT_EQ(record[3].getMnemonic(), "");

    const sc_Record& constRecord = record;
    std::string joined;
    for (const sc_Field& f : constRecord)
        joined += f.getMnemonic() + ".";
    // The two appended fields add only their dots: "A." + "C." + "." + ".".
    EXPECT_EQ(joined, "A.C...");

    // The copy is taken before clear() and must keep its four fields afterwards.
    sc_Record copy = record;
    record.clear();
    EXPECT_TRUE(record.empty());
    EXPECT_EQ(copy.size(), 4u);
}
