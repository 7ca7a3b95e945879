// sc_Subfield: one decoded subfield: name, mnemonic, a typed value and the subfield type
// that records which setter stored it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "iso8211/sc_MultiTypeValue.h"

class sc_Subfield {
public:
    enum SubfieldType {
        A = 0,
        I = 1,
        R = 2,
        S = 3,
        C = 4,
        B = 5,
        BI8 = 6,
        BI16 = 7,
        BI24 = 8,
        BI32 = 9,
        BUI = 10,
        BUI8 = 11,
        BUI16 = 12,
        BUI24 = 13,
        BUI32 = 14,
        BFP32 = 15,
        BFP64 = 16
    };

    sc_Subfield() = default;
    sc_Subfield(const std::string& name, const std::string& mnemonic)
        : name_(name), mnemonic_(mnemonic) {}

    const std::string& getName() const { return name_; }
    const std::string& getMnemonic() const { return mnemonic_; }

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

    SubfieldType getSubfieldType() const { return type_; }
    const sc_MultiTypeValue& getValue() const { return value_; }

    // Typed setters: each sets the type, then the value.
    void setA(const std::string& v) { setString_(A, v); }
    void setA(const char* data, std::size_t length) { setString_(A, data, length); }
    void setC(const std::string& v) { setString_(C, v); }
    void setI(int32_t v) { setLong_(I, v); }
    void setR(double v) { setDouble_(R, v); }
    void setS(double v) { setDouble_(S, v); }
    void setBI8(int32_t v) { setLong_(BI8, v); }
    void setBI16(int32_t v) { setLong_(BI16, v); }
    void setBI24(int32_t v) { setLong_(BI24, v); }
    void setBI32(int32_t v) { setLong_(BI32, v); }
    void setBUI8(uint32_t v) { setUnsignedLong_(BUI8, v); }
    void setBUI16(uint32_t v) { setUnsignedLong_(BUI16, v); }
    void setBUI24(uint32_t v) { setUnsignedLong_(BUI24, v); }
    void setBUI32(uint32_t v) { setUnsignedLong_(BUI32, v); }
    void setBFP32(float v) { setDouble_(BFP32, v); }
    void setBFP64(double v) { setDouble_(BFP64, v); }

    // Makes the value null; the type stays.
    void setUnvalued() { value_.setNull(); }

    // Typed getters: true only when the type is exactly the getter's own and the value is
    // of the matching kind; `out` is untouched otherwise.
    bool getA(std::string& out) const;
    bool getC(std::string& out) const;
    bool getI(int32_t& out) const;
    bool getR(double& out) const;
    bool getS(double& out) const;
    bool getBI8(int32_t& out) const;
    bool getBI16(int32_t& out) const;
    bool getBI24(int32_t& out) const;
    bool getBI32(int32_t& out) const;
    bool getBUI8(uint32_t& out) const;
    bool getBUI16(uint32_t& out) const;
    bool getBUI24(uint32_t& out) const;
    bool getBUI32(uint32_t& out) const;
    bool getBFP32(float& out) const;
    bool getBFP64(double& out) const;

    // Conversions by value kind, whatever the type; a string or null value fails.
    bool getInt(int32_t& out) const;
    bool getFloat(float& out) const;
    bool getDouble(double& out) const;

    bool operator==(const sc_Subfield& other) const;
    bool operator!=(const sc_Subfield& other) const { return !(*this == other); }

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

    bool getString_(SubfieldType t, std::string& out) const;
    bool getLong_(SubfieldType t, int32_t& out) const;
    bool getUnsignedLong_(SubfieldType t, uint32_t& out) const;
    bool getDouble_(SubfieldType t, double& out) const;

    std::string name_;
    std::string mnemonic_;
    sc_MultiTypeValue value_;
    SubfieldType type_ = I;
};

// "\t<mnemonic> : <name> = <value> (<type>)", no line end. Floating-point types leave the
// stream in fixed-point notation with precision 8.
std::ostream& operator<<(std::ostream& out, const sc_Subfield& subfield);
