/*
 * Reads a subfield's typed value back out, either strictly or with conversion, and prints it. The
 * strict getters compare the stored type with the one asked for, then let the value check its own
 * kind. Both tests matter because setUnvalued() nulls the value but leaves the type. getInt,
 * getFloat and getDouble ignore the type and convert whichever number is held. Printing picks the
 * strict getter by type and writes a fixed text when that getter fails.
 */
#include "iso8211/sc_Subfield.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>
#include <string>

bool sc_Subfield::getString_(SubfieldType t, std::string& out) const {
    return type_ == t && !value_.null() && value_.getString(out);
}

bool sc_Subfield::getLong_(SubfieldType t, int32_t& out) const {
    // The kind is tested before getLong is called, because getLong on an unsigned value writes its
    // 32 bits to out and then returns false. Without this test a failed call could change the
    // caller's variable.
    if (type_ != t || value_.getValueType() != sc_MultiTypeValue::longValue) return false;
    return value_.getLong(out);
}

bool sc_Subfield::getUnsignedLong_(SubfieldType t, uint32_t& out) const {
    // No separate kind test is needed here: getUnsignedLong leaves out untouched for every other
    // kind.
    return type_ == t && value_.getUnsignedLong(out);
}

bool sc_Subfield::getDouble_(SubfieldType t, double& out) const {
    return type_ == t && value_.getDouble(out);
}

bool sc_Subfield::getA(std::string& out) const {
    return getString_(A, out);
}
bool sc_Subfield::getC(std::string& out) const {
    return getString_(C, out);
}
bool sc_Subfield::getI(int32_t& out) const {
    return getLong_(I, out);
}
bool sc_Subfield::getR(double& out) const {
    return getDouble_(R, out);
}
bool sc_Subfield::getS(double& out) const {
    return getDouble_(S, out);
}
bool sc_Subfield::getSingle_(SubfieldType t, float& out) const {
    double d;
    if (!getDouble_(t, d)) return false;
    // setSingle_ widened the float to a double, which is exact, so narrowing it here gives back
    // the same number.
    out = static_cast<float>(d);
    return true;
}

bool sc_Subfield::getInt(int32_t& out) const {
    int32_t l;
    // The local l takes the bits that getLong stores for an unsigned value before failing, so out
    // is written only on success.
    if (value_.getLong(l)) {
        out = l;
        return true;
    }
    uint32_t ul;
    if (value_.getValueType() == sc_MultiTypeValue::unsignedLongValue &&
        value_.getUnsignedLong(ul)) {
        // The 32 bits are kept rather than saturated, unlike for doubles below: 4294967295 becomes
        // -1.
        out = static_cast<int32_t>(ul);
        return true;
    }
    double d;
    if (value_.getDouble(d)) {
        // Truncation toward zero. A double outside the 32-bit range saturates at the
        // nearest limit (converting it directly would be undefined); NaN fails.
        if (std::isnan(d)) return false;
        // The bounds lie one past the limits because the fraction is dropped first: 2147483647.9
        // still converts to 2147483647, and -2147483648.5 to -2147483648.
        if (d >= 2147483648.0) {
            out = std::numeric_limits<int32_t>::max();
        } else if (d <= -2147483649.0) {
            out = std::numeric_limits<int32_t>::min();
        } else {
            out = static_cast<int32_t>(d);
        }
        return true;
    }
    return false;
}

bool sc_Subfield::getFloat(float& out) const {
    double d;
    if (value_.getDouble(d)) {
        out = static_cast<float>(d);
        return true;
    }
    int32_t l;
    if (value_.getLong(l)) {
        // A float has 24 significant bits, so larger integers may be rounded: 16777217 becomes
        // 16777216.
        out = static_cast<float>(l);
        return true;
    }
    uint32_t ul;
    if (value_.getUnsignedLong(ul)) {
        out = static_cast<float>(ul);
        return true;
    }
    return false;
}

bool sc_Subfield::getDouble(double& out) const {
    double d;
    if (value_.getDouble(d)) {
        out = d;
        return true;
    }
    int32_t l;
    if (value_.getLong(l)) {
        // Every 32-bit integer, signed or unsigned, fits a double exactly, so nothing is lost here
        // or below.
        out = l;
        return true;
    }
    uint32_t ul;
    if (value_.getUnsignedLong(ul)) {
        out = ul;
        return true;
    }
    return false;
}

bool sc_Subfield::operator==(const sc_Subfield& other) const {
    // The type takes part, so a 5 stored by setI differs from a 5 stored by setBI8, although both
    // hold a signed 5.
    return mnemonic_ == other.mnemonic_ && name_ == other.name_ && type_ == other.type_ &&
           value_ == other.value_;
}

namespace {

std::string typeSuffix(sc_Subfield::SubfieldType t) {
    switch (t) {
        case sc_Subfield::A:
            return " (A)";
        case sc_Subfield::I:
            return " (I)";
        case sc_Subfield::R:
            return " (R)";
        case sc_Subfield::S:
            return " (S)";
        case sc_Subfield::C:
            return " (C)";
        case sc_Subfield::B:
            return " (B)";
        case sc_Subfield::BUI:
            return " (BUI)";
            // A binary kind by its name; a real one without its "B" (" (FP32)").
#define SC_SUBFIELD_BINARY_SUFFIX(NAME, TYPE, BYTES, FAMILY, LO, HI, NAMED) \
    case sc_Subfield::NAME:                                                 \
        return std::string(" (") + (#NAME + (SIO_8211_REAL_##FAMILY ? 1 : 0)) + ")";
            // Adding 1 to the literal's pointer skips its first letter: "BFP64" gives "FP64",
            // while "BI16" plus 0 stays whole.
            SIO_8211_BINARY_KINDS(SC_SUBFIELD_BINARY_SUFFIX)
#undef SC_SUBFIELD_BINARY_SUFFIX
    }
    return "";
}

const char kNullValue[] = "null value";

// `v` by reference: it is read after the getter in the same call has filled it.
template <typename T>
void printIf(std::ostream& out, bool ok, const T& v) {
    if (ok) {
        out << v;
    } else {
        out << kNullValue;
    }
}

// `v` by reference: it is read after the getter in the same call has filled it.
void printReal(std::ostream& out, bool ok, const double& v) {
    if (ok) {
        // Fixed notation and the precision stay set on the stream afterwards; 1.5 prints as
        // 1.50000000. The null branch leaves the formatting alone.
        out << std::fixed << std::setprecision(8) << v;
    } else {
        out << kNullValue;
    }
}

// A binary kind's value: integers in decimal, reals as printReal prints them.
void printValue(std::ostream& out, bool ok, const int32_t& v) {
    printIf(out, ok, v);
}
void printValue(std::ostream& out, bool ok, const uint32_t& v) {
    printIf(out, ok, v);
}
void printValue(std::ostream& out, bool ok, const float& v) {
    printReal(out, ok, v);
}
void printValue(std::ostream& out, bool ok, const double& v) {
    printReal(out, ok, v);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const sc_Subfield& sf) {
    out << "\t" << sf.getMnemonic() << " : " << sf.getName() << " = ";
    std::string s;
    int32_t l = 0;
    double d = 0.0;
    switch (sf.getSubfieldType()) {
        case sc_Subfield::A:
            printIf(out, sf.getA(s), s);
            break;
        case sc_Subfield::C:
            printIf(out, sf.getC(s), s);
            break;
        case sc_Subfield::I:
            printIf(out, sf.getI(l), l);
            break;
#define SC_SUBFIELD_BINARY_PRINT(NAME, TYPE, BYTES, FAMILY, LO, HI, NAMED) \
    case sc_Subfield::NAME: {                                              \
        SIO_8211_VALUE_##FAMILY v{};                                       \
        const bool ok = sf.get##NAME(v);                                   \
        printValue(out, ok, v);                                            \
        break;                                                             \
    }
            // The type of v selects the printValue overload. BI8 is held as int32_t, so 65 prints
            // as a number and not as a character.
            SIO_8211_BINARY_KINDS(SC_SUBFIELD_BINARY_PRINT)
#undef SC_SUBFIELD_BINARY_PRINT
        case sc_Subfield::R:
            printReal(out, sf.getR(d), d);
            break;
        case sc_Subfield::S:
            printReal(out, sf.getS(d), d);
            break;
        default:
            // B and BUI have no getter and end here; the suffix still follows, as in "unsupported
            // subfield type (BUI)".
            out << "unsupported subfield type";
            break;
    }
    return out << typeSuffix(sf.getSubfieldType());
}
