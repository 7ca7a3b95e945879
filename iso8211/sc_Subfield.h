// sc_Subfield: one decoded subfield: name, mnemonic, a typed value and the subfield type
// that records which setter stored it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "iso8211/sc_MultiTypeValue.h"
#include "iso8211/sio_8211BinaryKindTable.h"

class sc_Subfield {
public:
    enum SubfieldType {
        A = 0,
        I = 1,
        R = 2,
        S = 3,
        C = 4,
        B = 5,
        BUI = 10,
    // The binary kinds, BI8 = 6 to BFP64 = 16 (sio_8211BinaryKindTable.h).
#define SC_SUBFIELD_BINARY_TYPE(NAME, TYPE, BYTES, FAMILY, LO, HI, NAMED) NAME = TYPE,
        SIO_8211_BINARY_KINDS(SC_SUBFIELD_BINARY_TYPE)
#undef SC_SUBFIELD_BINARY_TYPE
    };

    sc_Subfield() = default;
    sc_Subfield(const std::string& name, const std::string& mnemonic)
        : name_(name), mnemonic_(mnemonic) {}

    const std::string& getName() const {
        return name_;
    }
    const std::string& getMnemonic() const {
        return mnemonic_;
    }

    // Store the string (in place: an unchanged or shorter string does not allocate) and
    // return the stored string.
    const std::string& setName(const std::string& name) {
        name_.assign(name);
        return name_;
    }
    const std::string& setMnemonic(const std::string& mnem) {
        mnemonic_.assign(mnem);
        return mnemonic_;
    }

    SubfieldType getSubfieldType() const {
        return type_;
    }
    const sc_MultiTypeValue& getValue() const {
        return value_;
    }

    // Typed setters: each sets the type, then the value.
    void setA(const std::string& v) {
        setString_(A, v);
    }
    void setA(const char* data, std::size_t length) {
        setString_(A, data, length);
    }
    void setC(const std::string& v) {
        setString_(C, v);
    }
    void setI(int32_t v) {
        setLong_(I, v);
    }
    void setR(double v) {
        setDouble_(R, v);
    }
    void setS(double v) {
        setDouble_(S, v);
    }
#define SC_SUBFIELD_BINARY_SETTER(NAME, TYPE, BYTES, FAMILY, LO, HI, NAMED) \
    void set##NAME(SIO_8211_VALUE_##FAMILY v) {                             \
        set##FAMILY##_(NAME, v);                                            \
    }
    SIO_8211_BINARY_KINDS(SC_SUBFIELD_BINARY_SETTER)
#undef SC_SUBFIELD_BINARY_SETTER

    // Makes the value null; the type stays.
    void setUnvalued() {
        value_.setNull();
    }

    // Typed getters: true only when the type is exactly the getter's own and the value is
    // of the matching kind; `out` is untouched otherwise.
    bool getA(std::string& out) const;
    bool getC(std::string& out) const;
    bool getI(int32_t& out) const;
    bool getR(double& out) const;
    bool getS(double& out) const;
#define SC_SUBFIELD_BINARY_GETTER(NAME, TYPE, BYTES, FAMILY, LO, HI, NAMED) \
    bool get##NAME(SIO_8211_VALUE_##FAMILY& out) const {                    \
        return get##FAMILY##_(NAME, out);                                   \
    }
    SIO_8211_BINARY_KINDS(SC_SUBFIELD_BINARY_GETTER)
#undef SC_SUBFIELD_BINARY_GETTER

    // Conversions by value kind, whatever the type; a string or null value fails.
    bool getInt(int32_t& out) const;
    bool getFloat(float& out) const;
    bool getDouble(double& out) const;

    bool operator==(const sc_Subfield& other) const;
    bool operator!=(const sc_Subfield& other) const {
        return !(*this == other);
    }

private:
    void setString_(SubfieldType t, const std::string& v) {
        type_ = t;
        value_.setString(v);
    }
    void setString_(SubfieldType t, const char* data, std::size_t length) {
        type_ = t;
        value_.setString(data, length);
    }
    void setLong_(SubfieldType t, int32_t v) {
        type_ = t;
        value_.setLong(v);
    }
    void setUnsignedLong_(SubfieldType t, uint32_t v) {
        type_ = t;
        value_.setUnsignedLong(v);
    }
    void setDouble_(SubfieldType t, double v) {
        type_ = t;
        value_.setDouble(v);
    }
    // By family of the binary kinds: a single is held as a double.
    void setSigned_(SubfieldType t, int32_t v) {
        setLong_(t, v);
    }
    void setUnsigned_(SubfieldType t, uint32_t v) {
        setUnsignedLong_(t, v);
    }
    void setSingle_(SubfieldType t, float v) {
        setDouble_(t, v);
    }

    bool getString_(SubfieldType t, std::string& out) const;
    bool getLong_(SubfieldType t, int32_t& out) const;
    bool getUnsignedLong_(SubfieldType t, uint32_t& out) const;
    bool getDouble_(SubfieldType t, double& out) const;
    bool getSigned_(SubfieldType t, int32_t& out) const {
        return getLong_(t, out);
    }
    bool getUnsigned_(SubfieldType t, uint32_t& out) const {
        return getUnsignedLong_(t, out);
    }
    bool getSingle_(SubfieldType t, float& out) const;

    std::string name_;
    std::string mnemonic_;
    sc_MultiTypeValue value_;
    SubfieldType type_ = I;
};

// "\t<mnemonic> : <name> = <value> (<type>)", no line end. Floating-point types leave the
// stream in fixed-point notation with precision 8.
std::ostream& operator<<(std::ostream& out, const sc_Subfield& subfield);
