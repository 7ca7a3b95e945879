/*
 * Holds one subfield's format behind an owned implementation object. Copies duplicate that object
 * but share the converter pointer, which is not owned. A move leaves its source without an
 * implementation, and since the accessors dereference it unchecked, such an object may only be
 * assigned to or destroyed.
 */
#include "iso8211/sio_8211SubfieldFormat.h"

#include <ios>
#include <ostream>

// The initial values describe type A data of variable length ended by 0x1f; a subfield that the
// format controls never reach keeps them.
class sio_8211SubfieldFormatImp {
public:
    std::string label;
    sio_8211SubfieldFormat::type type = sio_8211SubfieldFormat::A;
    sio_8211SubfieldFormat::format format = sio_8211SubfieldFormat::variable;
    // The length of a fixed subfield or the delimiter of a variable one.
    int32_t control = '\x1f';
    // Null until setConverter is called; the converter must outlive every format that points to
    // it.
    const sio_8211Converter* converter = nullptr;
};

sio_8211SubfieldFormat::sio_8211SubfieldFormat()
    : imp_(std::make_unique<sio_8211SubfieldFormatImp>()) {}

// Dereferences the source's implementation, so the source must not be moved-from.
sio_8211SubfieldFormat::sio_8211SubfieldFormat(const sio_8211SubfieldFormat& other)
    : imp_(std::make_unique<sio_8211SubfieldFormatImp>(*other.imp_)) {}

sio_8211SubfieldFormat::sio_8211SubfieldFormat(sio_8211SubfieldFormat&& other) noexcept = default;

sio_8211SubfieldFormat& sio_8211SubfieldFormat::operator=(const sio_8211SubfieldFormat& other) {
    if (this != &other) {
        // A moved-from target has no implementation object left.
        if (imp_) {
            *imp_ = *other.imp_;
        } else {
            imp_ = std::make_unique<sio_8211SubfieldFormatImp>(*other.imp_);
        }
    }
    return *this;
}

sio_8211SubfieldFormat& sio_8211SubfieldFormat::operator=(sio_8211SubfieldFormat&& other) noexcept =
    default;

// Defaulted here rather than in the header because unique_ptr needs the complete implementation
// type to delete it.
sio_8211SubfieldFormat::~sio_8211SubfieldFormat() = default;

const std::string& sio_8211SubfieldFormat::getLabel() const {
    return imp_->label;
}
void sio_8211SubfieldFormat::setLabel(const std::string& label) {
    imp_->label = label;
}

sio_8211SubfieldFormat::type sio_8211SubfieldFormat::getType() const {
    return imp_->type;
}
void sio_8211SubfieldFormat::setType(type t) {
    imp_->type = t;
}

sio_8211SubfieldFormat::format sio_8211SubfieldFormat::getFormat() const {
    return imp_->format;
}
// Changes only the interpretation, not the shared cell: after setDelimiter(';'), setFormat(fixed)
// makes getLength return 59.
void sio_8211SubfieldFormat::setFormat(format f) {
    imp_->format = f;
}

int32_t sio_8211SubfieldFormat::getLength() const {
    return imp_->control;
}
void sio_8211SubfieldFormat::setLength(int32_t length) {
    imp_->control = length;
    imp_->format = fixed;
}

// Narrows the shared cell to one byte, so the result means something only while the format is
// variable.
char sio_8211SubfieldFormat::getDelimiter() const {
    return static_cast<char>(imp_->control);
}
void sio_8211SubfieldFormat::setDelimiter(char delimiter) {
    imp_->control = delimiter;
    imp_->format = variable;
}

const sio_8211Converter* sio_8211SubfieldFormat::getConverter() const {
    return imp_->converter;
}
void sio_8211SubfieldFormat::setConverter(const sio_8211Converter* converter) {
    imp_->converter = converter;
}

// The letters follow the numeric order of the type enum, so a new type needs a letter and a higher
// bound. A default format with an empty label prints "subfield format: (,A,variable,[1f],0)".
std::ostream& operator<<(std::ostream& out, const sio_8211SubfieldFormat& sf) {
    static const char kLetters[] = "AIRSCBX";
    int t = sf.getType();
    out << "subfield format: (" << sf.getLabel() << "," << (t >= 0 && t < 7 ? kLetters[t] : '?')
        << ",";
    switch (sf.getFormat()) {
        case sio_8211SubfieldFormat::fixed:
            out << "fixed," << std::dec << sf.getLength();
            break;
        case sio_8211SubfieldFormat::variable:
            // Going through unsigned char keeps a delimiter such as 0x9f from printing
            // sign-extended. The hex mode set here is undone at the end.
            out << "variable,[" << std::hex
                << static_cast<int>(static_cast<unsigned char>(sf.getDelimiter())) << "]";
            break;
        default:
            out << "???";
            break;
    }
    out << "," << std::hex << reinterpret_cast<std::uintptr_t>(sf.getConverter()) << ")"
        << std::dec;
    return out;
}
