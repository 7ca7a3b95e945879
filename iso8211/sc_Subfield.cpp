/*
 * Reads a subfield's value back in two ways and prints it. The strict getters go through four
 * private helpers that demand the exact subfield type and a matching value, while getInt, getFloat
 * and getDouble ignore the type and convert whichever numeric kind the value holds. The stream
 * operator picks the strict getter that belongs to the type and prints a fixed text when that
 * getter fails.
 */
#include "iso8211/sc_Subfield.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>

// A subfield made null by setUnvalued keeps its type, so a matching type alone does not prove that
// there is text to return.
bool sc_Subfield::getString_(SubfieldType t, std::string& out) const {
    return type_ == t && !value_.null() && value_.getString(out);
}

// The kind is checked before the call because sc_MultiTypeValue::getLong writes to `out` even when
// it refuses an unsigned value; without the check a failed getter could change the caller's
// variable.
bool sc_Subfield::getLong_(SubfieldType t, int32_t& out) const {
    if (type_ != t || value_.getValueType() != sc_MultiTypeValue::longValue) return false;
    return value_.getLong(out);
}

bool sc_Subfield::getUnsignedLong_(SubfieldType t, uint32_t& out) const {
    return type_ == t && value_.getUnsignedLong(out);
}

// Serves R, S, BFP32 and BFP64 alike: their setters all store a double, and only the type tells
// them apart.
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
bool sc_Subfield::getBI8(int32_t& out) const {
    return getLong_(BI8, out);
}
bool sc_Subfield::getBI16(int32_t& out) const {
    return getLong_(BI16, out);
}
bool sc_Subfield::getBI24(int32_t& out) const {
    return getLong_(BI24, out);
}
bool sc_Subfield::getBI32(int32_t& out) const {
    return getLong_(BI32, out);
}
bool sc_Subfield::getBUI8(uint32_t& out) const {
    return getUnsignedLong_(BUI8, out);
}
bool sc_Subfield::getBUI16(uint32_t& out) const {
    return getUnsignedLong_(BUI16, out);
}
bool sc_Subfield::getBUI24(uint32_t& out) const {
    return getUnsignedLong_(BUI24, out);
}
bool sc_Subfield::getBUI32(uint32_t& out) const {
    return getUnsignedLong_(BUI32, out);
}
bool sc_Subfield::getBFP64(double& out) const {
    return getDouble_(BFP64, out);
}

// setBFP32 widened the float to a double, which is exact, so narrowing it here gives back the same
// float. The local keeps `out` untouched on failure.
bool sc_Subfield::getBFP32(float& out) const {
    double d;
    if (!getDouble_(BFP32, d)) return false;
    out = static_cast<float>(d);
    return true;
}

bool sc_Subfield::getInt(int32_t& out) const {
    // A local, because getLong fills its argument with the reinterpreted bits of an unsigned value
    // although it returns false.
    int32_t l;
    if (value_.getLong(l)) {
        out = l;
        return true;
    }
    uint32_t ul;
    if (value_.getValueType() == sc_MultiTypeValue::unsignedLongValue &&
        value_.getUnsignedLong(ul)) {
        // Keeps the 32 bits, so an unsigned value above 2147483647 comes out negative: 4294967295
        // becomes -1.
        out = static_cast<int32_t>(ul);
        return true;
    }
    double d;
    if (value_.getDouble(d)) {
        // Truncation toward zero. A double outside the 32-bit range saturates at the
        // nearest limit (converting it directly would be undefined); NaN fails.
        if (std::isnan(d)) return false;
        // The bounds are the first whole numbers that no longer fit after truncation. 2147483647.9
        // still takes the plain cast and gives 2147483647, and -2147483648.5 gives -2147483648.
        // Infinities saturate here too.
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
        // A float holds 24 significant bits, so larger integers may be rounded: 16777217 becomes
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
    // The signed kind must be tried before the unsigned one: getUnsignedLong accepts a signed
    // value as well, and -1 would then come out as 4294967295. Both integer kinds fit a double
    // exactly.
    if (value_.getLong(l)) {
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
    return mnemonic_ == other.mnemonic_ && name_ == other.name_ && type_ == other.type_ &&
           value_ == other.value_;
}

namespace {

// The two floating-point binary types print as FP32 and FP64, without the B of their enumerators.
// A number outside the enumeration gives an empty suffix.
const char* typeSuffix(sc_Subfield::SubfieldType t) {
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
        case sc_Subfield::BI8:
            return " (BI8)";
        case sc_Subfield::BI16:
            return " (BI16)";
        case sc_Subfield::BI24:
            return " (BI24)";
        case sc_Subfield::BI32:
            return " (BI32)";
        case sc_Subfield::BUI:
            return " (BUI)";
        case sc_Subfield::BUI8:
            return " (BUI8)";
        case sc_Subfield::BUI16:
            return " (BUI16)";
        case sc_Subfield::BUI24:
            return " (BUI24)";
        case sc_Subfield::BUI32:
            return " (BUI32)";
        case sc_Subfield::BFP32:
            return " (FP32)";
        case sc_Subfield::BFP64:
            return " (FP64)";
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
        // Eight decimals whatever the size of the number: 1.5 prints as 1.50000000.
        out << std::fixed << std::setprecision(8) << v;
    } else {
        out << kNullValue;
    }
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const sc_Subfield& sf) {
    out << "\t" << sf.getMnemonic() << " : " << sf.getName() << " = ";
    // One variable for each payload type; the case that matches the subfield type fills the one
    // its getter needs.
    std::string s;
    int32_t l = 0;
    uint32_t ul = 0;
    double d = 0.0;
    float f = 0.0f;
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
        case sc_Subfield::BI8:
            printIf(out, sf.getBI8(l), l);
            break;
        case sc_Subfield::BI16:
            printIf(out, sf.getBI16(l), l);
            break;
        case sc_Subfield::BI24:
            printIf(out, sf.getBI24(l), l);
            break;
        case sc_Subfield::BI32:
            printIf(out, sf.getBI32(l), l);
            break;
        case sc_Subfield::BUI8:
            printIf(out, sf.getBUI8(ul), ul);
            break;
        case sc_Subfield::BUI16:
            printIf(out, sf.getBUI16(ul), ul);
            break;
        case sc_Subfield::BUI24:
            printIf(out, sf.getBUI24(ul), ul);
            break;
        case sc_Subfield::BUI32:
            printIf(out, sf.getBUI32(ul), ul);
            break;
        case sc_Subfield::R:
            printReal(out, sf.getR(d), d);
            break;
        case sc_Subfield::S:
            printReal(out, sf.getS(d), d);
            break;
        case sc_Subfield::BFP32: {
            // The getter runs in its own statement because printReal takes a double by reference.
            // Passing `f` directly would bind a converted temporary, which could be made before
            // the getter had filled `f`.
            bool ok = sf.getBFP32(f);
            d = f;
            printReal(out, ok, d);
            break;
        }
        case sc_Subfield::BFP64:
            printReal(out, sf.getBFP64(d), d);
            break;
        // B and BUI end here, as they have no typed getter; their suffix is still added below.
        default:
            out << "unsupported subfield type";
            break;
    }
    return out << typeSuffix(sf.getSubfieldType());
}
