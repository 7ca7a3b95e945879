// sc_MultiTypeValue: one tagged value of a decoded subfield: a 32-bit signed or unsigned
// integer, a double, a string, or nothing.
#pragma once

#include <cstdint>
#include <string>

class sc_MultiTypeValue {
public:
    enum ValueType {
        longValue = 0,
        unsignedLongValue = 1,
        doubleValue = 2,
        stringValue = 3,
        nullValue = 4
    };

    sc_MultiTypeValue() = default;
    sc_MultiTypeValue(const sc_MultiTypeValue& other);
    sc_MultiTypeValue& operator=(const sc_MultiTypeValue& other);
    sc_MultiTypeValue(sc_MultiTypeValue&& other) noexcept = default;
    sc_MultiTypeValue& operator=(sc_MultiTypeValue&& other) noexcept = default;

    ValueType getValueType() const { return kind_; }

    // Each getter stores the payload and returns true for its own kind; otherwise it
    // returns false and leaves `out` untouched, except that getLong on an unsigned value
    // stores the same 32 bits as a signed number before it returns false.
    bool getLong(int32_t& out) const;
    bool getUnsignedLong(uint32_t& out) const;
    bool getDouble(double& out) const;
    bool getString(std::string& out) const;

    // Changing kind drops a held string; its storage is kept for reuse so that values
    // which are overwritten record after record do not allocate again.
    void setLong(int32_t v) {
        string_.clear();
        number_.l = v;
        kind_ = longValue;
    }
    void setUnsignedLong(uint32_t v) {
        string_.clear();
        number_.ul = v;
        kind_ = unsignedLongValue;
    }
    void setDouble(double v) {
        string_.clear();
        number_.d = v;
        kind_ = doubleValue;
    }
    void setString(const std::string& v) {
        string_.assign(v);
        kind_ = stringValue;
    }
    void setString(const char* data, std::size_t length) {
        string_.assign(data, length);
        kind_ = stringValue;
    }
    void setNull() {
        string_.clear();
        kind_ = nullValue;
    }

    bool null() const { return kind_ == nullValue; }

    bool operator==(const sc_MultiTypeValue& other) const;
    bool operator!=(const sc_MultiTypeValue& other) const { return !(*this == other); }

private:
    union Number {
        int32_t l;
        uint32_t ul;
        double d;
    };

    ValueType kind_ = nullValue;
    Number number_{0};
    std::string string_;  // the payload of a string value; empty for every other kind
};

// `s` without its trailing spaces (0x20 only). A string of spaces only is returned whole.
std::string clipTrailingSpaces(const std::string& s);
