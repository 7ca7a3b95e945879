/*
 * Implements copying, reading and comparing of a tagged value. The kind decides which payload
 * counts: a member of the number union or the string. Copies keep the string empty for every
 * non-string kind, as the setters do.
 */
#include "iso8211/sc_MultiTypeValue.h"

sc_MultiTypeValue::sc_MultiTypeValue(const sc_MultiTypeValue& other)
    : kind_(other.kind_), number_(other.number_) {
    if (kind_ == stringValue) string_ = other.string_;
}

sc_MultiTypeValue& sc_MultiTypeValue::operator=(const sc_MultiTypeValue& other) {
    if (this == &other) return *this;
    if (other.kind_ == stringValue) {
        // Assigning into the existing string, or clearing it below, can reuse the storage it
        // already has.
        string_.assign(other.string_);
    } else {
        string_.clear();
    }
    // The whole union is copied whatever the kind; for a string or null value its content has no
    // meaning.
    number_ = other.number_;
    kind_ = other.kind_;
    return *this;
}

bool sc_MultiTypeValue::getLong(int32_t& out) const {
    if (kind_ == longValue) {
        out = number_.l;
        return true;
    }
    if (kind_ == unsignedLongValue) {
        out = static_cast<int32_t>(number_.ul);
        return false;
    }
    return false;
}

bool sc_MultiTypeValue::getUnsignedLong(uint32_t& out) const {
    if (kind_ == unsignedLongValue) {
        out = number_.ul;
        return true;
    }
    if (kind_ == longValue) {
        out = static_cast<uint32_t>(number_.l);
        return true;
    }
    return false;
}

bool sc_MultiTypeValue::getDouble(double& out) const {
    if (kind_ != doubleValue) return false;
    out = number_.d;
    return true;
}

bool sc_MultiTypeValue::getString(std::string& out) const {
    if (kind_ != stringValue) return false;
    out = string_;
    return true;
}

namespace {

// Length of `s` without its trailing spaces; a string of spaces only keeps them all.
std::size_t clippedLength(const std::string& s) {
    // "AB  " gives pos 1, so length 2. A string of spaces only gives npos and keeps its full size,
    // so it never equals an empty string.
    std::size_t pos = s.find_last_not_of(' ');
    return pos == std::string::npos ? s.size() : pos + 1;
}

}  // namespace

std::string clipTrailingSpaces(const std::string& s) {
    return s.substr(0, clippedLength(s));
}

bool sc_MultiTypeValue::operator==(const sc_MultiTypeValue& other) const {
    if (this == &other) return true;
    // Values of different kinds are unequal even when the numbers agree: a signed 5 differs from
    // an unsigned 5.
    if (kind_ != other.kind_) return false;
    switch (kind_) {
        case longValue:
            return number_.l == other.number_.l;
        case unsignedLongValue:
            return number_.ul == other.number_.ul;
        case doubleValue:
            return number_.d == other.number_.d;
        case stringValue: {
            // Trailing spaces do not count, so "AB" equals "AB  "; both clipped lengths must match
            // before the characters are compared.
            std::size_t n = clippedLength(string_);
            return n == clippedLength(other.string_) &&
                   string_.compare(0, n, other.string_, 0, n) == 0;
        }
        case nullValue:
            return true;
    }
    return false;
}
