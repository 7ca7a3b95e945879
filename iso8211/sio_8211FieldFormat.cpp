/*
 * Keeps a field description in two parts: a heap object with the codes, names, terminators and
 * repeat flag, and a vector of subfield formats beside it. Copying duplicates both, while moving
 * hands the heap object over and leaves the source without one. A moved-from format must therefore
 * be assigned to before its attributes are used again. Printing goes through the public accessors
 * and each subfield's own inserter.
 */
#include "iso8211/sio_8211FieldFormat.h"

#include <ostream>

// Defined here so that members can be added or changed without altering the layout of
// sio_8211FieldFormat.
class sio_8211FieldFormatImp {
public:
    sio_8211FieldFormat::data_struct_code structCode = sio_8211FieldFormat::elementary;
    sio_8211FieldFormat::data_type_code typeCode = sio_8211FieldFormat::implicit_point;
    std::string tag;
    std::string name;
    // These defaults are printable characters, distinct from the sio_8211FieldTerminator and
    // sio_8211UnitTerminator bytes that delimit data on file.
    char fieldTerm = ';';
    char unitTerm = '&';
    bool repeating = false;
};

sio_8211FieldFormat::sio_8211FieldFormat() : imp_(std::make_unique<sio_8211FieldFormatImp>()) {}

// Gives the copy its own attribute object, so later setter calls on one format do not show in the
// other. The source must not be moved-from, since its pointer is dereferenced.
sio_8211FieldFormat::sio_8211FieldFormat(const sio_8211FieldFormat& other)
    : imp_(std::make_unique<sio_8211FieldFormatImp>(*other.imp_)), subfields_(other.subfields_) {}

// Being noexcept lets a std::vector of formats move them when it grows instead of copying.
sio_8211FieldFormat::sio_8211FieldFormat(sio_8211FieldFormat&& other) noexcept = default;

// Overwrites the existing attribute object in place when there is one, which avoids an allocation;
// the source must still have its own.
sio_8211FieldFormat& sio_8211FieldFormat::operator=(const sio_8211FieldFormat& other) {
    if (this != &other) {
        // A moved-from target has no implementation object left.
        if (imp_) {
            *imp_ = *other.imp_;
        } else {
            imp_ = std::make_unique<sio_8211FieldFormatImp>(*other.imp_);
        }
        subfields_ = other.subfields_;
    }
    return *this;
}

sio_8211FieldFormat& sio_8211FieldFormat::operator=(sio_8211FieldFormat&& other) noexcept = default;

// Defaulted here, not in the header, because unique_ptr needs the complete sio_8211FieldFormatImp
// to delete it.
sio_8211FieldFormat::~sio_8211FieldFormat() = default;

// Like the other attribute accessors, this dereferences imp_ without a check.
sio_8211FieldFormat::data_struct_code sio_8211FieldFormat::getDataStructCode() const {
    return imp_->structCode;
}
void sio_8211FieldFormat::setDataStructCode(data_struct_code code) {
    imp_->structCode = code;
}

sio_8211FieldFormat::data_type_code sio_8211FieldFormat::getDataTypeCode() const {
    return imp_->typeCode;
}
void sio_8211FieldFormat::setDataTypeCode(data_type_code code) {
    imp_->typeCode = code;
}

// The reference points into the heap object: it follows later setTag calls and ends with that
// object.
const std::string& sio_8211FieldFormat::getTag() const {
    return imp_->tag;
}
void sio_8211FieldFormat::setTag(const std::string& tag) {
    imp_->tag = tag;
}

const std::string& sio_8211FieldFormat::getName() const {
    return imp_->name;
}
void sio_8211FieldFormat::setName(const std::string& name) {
    imp_->name = name;
}

char sio_8211FieldFormat::getFieldTerm() const {
    return imp_->fieldTerm;
}
void sio_8211FieldFormat::setFieldTerm(char term) {
    imp_->fieldTerm = term;
}

char sio_8211FieldFormat::getUnitTerm() const {
    return imp_->unitTerm;
}
void sio_8211FieldFormat::setUnitTerm(char term) {
    imp_->unitTerm = term;
}

bool sio_8211FieldFormat::isRepeating() const {
    return imp_->repeating;
}
void sio_8211FieldFormat::setIsRepeating(bool repeating) {
    imp_->repeating = repeating;
}

// Tags are ordered as strings, not numbers, so "10" sorts before "9".
bool operator<(const sio_8211FieldFormat& lhs, const sio_8211FieldFormat& rhs) {
    return lhs.getTag() < rhs.getTag();
}
bool operator>(const sio_8211FieldFormat& lhs, const sio_8211FieldFormat& rhs) {
    return lhs.getTag() > rhs.getTag();
}
// Two formats with the same tag are equal even if their names or subfields differ.
bool operator==(const sio_8211FieldFormat& lhs, const sio_8211FieldFormat& rhs) {
    return lhs.getTag() == rhs.getTag();
}
// Lets std::find search a range of formats for a plain tag string.
bool operator==(const sio_8211FieldFormat& ff, const std::string& tag) {
    return ff.getTag() == tag;
}
bool operator!=(const sio_8211FieldFormat& ff, const std::string& tag) {
    return ff.getTag() != tag;
}

namespace {

// The switch has no default, so compilers can warn about an enumerator left out; the final return
// covers integers cast to the enum that match none.
const char* structPhrase(sio_8211FieldFormat::data_struct_code code) {
    switch (code) {
        case sio_8211FieldFormat::elementary:
            return "is elementary";
        case sio_8211FieldFormat::vector:
            return "is vector";
        case sio_8211FieldFormat::array:
            return "is array";
        case sio_8211FieldFormat::concatenated:
            return "is concatenated";
    }
    return "is unknown";
}

const char* typePhrase(sio_8211FieldFormat::data_type_code code) {
    switch (code) {
        case sio_8211FieldFormat::char_string:
            return "is character string";
        case sio_8211FieldFormat::implicit_point:
            return "is implicit point";
        case sio_8211FieldFormat::explicit_point:
            return "is explicit point";
        case sio_8211FieldFormat::explicit_point_scaled:
            return "is explicit point, scaled";
        case sio_8211FieldFormat::char_bit_string:
            return "is character bit string";
        case sio_8211FieldFormat::bit_string:
            return "is bit string";
        case sio_8211FieldFormat::mixed_data_type:
            return "is mixed data type";
    }
    return "is unknown";
}

}  // namespace

// Each part ends with a newline and a tab, the last one included, so the output finishes on an
// indented empty line.
std::ostream& operator<<(std::ostream& out, const sio_8211FieldFormat& ff) {
    out << ff.getTag() << " : " << ff.getName();
    if (ff.isRepeating()) out << "\t(repeating)";
    out << "\n\t" << structPhrase(ff.getDataStructCode()) << "\n\t"
        << typePhrase(ff.getDataTypeCode()) << "\n\t";
    for (const sio_8211SubfieldFormat& sf : ff)
        out << sf << "\n\t";
    return out;
}
