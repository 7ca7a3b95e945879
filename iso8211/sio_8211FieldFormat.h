// sio_8211FieldFormat: the parsed description of one field: its structure and type codes,
// tag, name, terminators, and the ordered list of its subfield formats.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "iso8211/sio_8211SubfieldFormat.h"

// A forward declaration is enough here because the class holds just a pointer to it.
class sio_8211FieldFormatImp;

// Acts as a sequence of subfield formats with field-level attributes attached. The parse context
// starts its cursor at begin(), so the subfields must already be in place before the format
// controls are parsed.
class sio_8211FieldFormat {
public:
    // ISO/IEC 8211 data structure codes, "0" to "3".
    enum data_struct_code { elementary = 0, vector = 1, array = 2, concatenated = 3 };

    // ISO/IEC 8211 data type codes, "0" to "6".
    enum data_type_code {
        // Each value equals its code digit, so renumbering would break that match.
        char_string = 0,
        implicit_point = 1,
        explicit_point = 2,
        explicit_point_scaled = 3,
        char_bit_string = 4,
        bit_string = 5,
        mixed_data_type = 6
    };

    typedef std::vector<sio_8211SubfieldFormat> container;
    typedef container::value_type value_type;
    typedef container::size_type size_type;
    typedef container::iterator iterator;
    typedef container::const_iterator const_iterator;
    typedef container::reference reference;
    typedef container::const_reference const_reference;

    sio_8211FieldFormat();
    sio_8211FieldFormat(const sio_8211FieldFormat& other);
    // Leaves `other` with a null imp_; it can then be destroyed or assigned to, but its attributes
    // cannot be read or set.
    sio_8211FieldFormat(sio_8211FieldFormat&& other) noexcept;
    sio_8211FieldFormat& operator=(const sio_8211FieldFormat& other);
    sio_8211FieldFormat& operator=(sio_8211FieldFormat&& other) noexcept;
    ~sio_8211FieldFormat();

    data_struct_code getDataStructCode() const;
    void setDataStructCode(data_struct_code code);

    data_type_code getDataTypeCode() const;
    void setDataTypeCode(data_type_code code);

    const std::string& getTag() const;
    void setTag(const std::string& tag);

    const std::string& getName() const;
    void setName(const std::string& name);

    char getFieldTerm() const;
    void setFieldTerm(char term);

    char getUnitTerm() const;
    void setUnitTerm(char term);

    bool isRepeating() const;
    void setIsRepeating(bool repeating);

    // The subfield formats, in label order.
    iterator begin() { return subfields_.begin(); }
    iterator end() { return subfields_.end(); }
    const_iterator begin() const { return subfields_.begin(); }
    const_iterator end() const { return subfields_.end(); }
    size_type size() const { return subfields_.size(); }
    bool empty() const { return subfields_.empty(); }
    // As with std::vector, front() and back() need a non-empty format.
    reference front() { return subfields_.front(); }
    const_reference front() const { return subfields_.front(); }
    reference back() { return subfields_.back(); }
    const_reference back() const { return subfields_.back(); }
    // The index is not checked; it must be below size().
    reference operator[](size_type i) { return subfields_[i]; }
    const_reference operator[](size_type i) const { return subfields_[i]; }
    // May reallocate and so invalidate iterators and references. sio_8211ParseContext stores
    // begin() and end(), so create it after the last push_back and add nothing during the parse.
    void push_back(const sio_8211SubfieldFormat& sf) { subfields_.push_back(sf); }
    // Drops the subfields but keeps the tag, name, codes, terminators and repeat flag.
    void clear() { subfields_.clear(); }

private:
    // Sole owner of the attributes; set by every constructor and null after being moved from.
    std::unique_ptr<sio_8211FieldFormatImp> imp_;
    // Held directly, outside imp_, so the container functions work without touching the attribute
    // object.
    container subfields_;
};

// Field formats compare by tag alone.
bool operator<(const sio_8211FieldFormat& lhs, const sio_8211FieldFormat& rhs);
bool operator>(const sio_8211FieldFormat& lhs, const sio_8211FieldFormat& rhs);
bool operator==(const sio_8211FieldFormat& lhs, const sio_8211FieldFormat& rhs);
// The tag overloads compare without building a temporary format, which would cost an allocation.
bool operator==(const sio_8211FieldFormat& ff, const std::string& tag);
bool operator!=(const sio_8211FieldFormat& ff, const std::string& tag);

std::ostream& operator<<(std::ostream& out, const sio_8211FieldFormat& ff);
