/*
 * Splits a raw field description into its codes and three text pieces, and builds the bytes again
 * from those members. Parsing goes strictly left to right, with one read position handed from
 * piece to piece. The enumeration setters translate to the digit characters that the description
 * holds, so reading and writing need no conversion.
 */
#include "iso8211/sio_8211DDRField.h"

#include <vector>

#include "iso8211/sio_8211DDRLeader.h"
#include "iso8211/sio_8211Field.h"
#include "iso8211/sio_Buffer.h"

namespace {

// Passes the size explicitly, so the string's closing NUL is not part of the data.
void addText(sio_Buffer& buffer, const std::string& text) {
    buffer.addData(text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace

sio_8211DDRField::sio_8211DDRField(const sio_8211DDRLeader& leader, const sio_8211Field& field)
    : fieldControlLength_(leader.getFieldControlLength()) {
    const std::vector<char>& data = field.getData();
    // A description too short to hold its codes keeps them NUL, which no code table accepts.
    if (data.size() >= 1) dataStructCode_ = data[0];
    if (data.size() >= 2) dataTypeCode_ = data[1];

    // The name starts right behind the field controls, whose length only the leader knows: with a
    // length of 6 it begins at byte 6.
    int32_t pos = fieldControlLength_;
    std::vector<char> piece;
    // The calls are nested because a piece can only be located once the one before it was found; a
    // missing piece leaves itself and the later ones empty.
    if (field.getVariableSubfield(piece, pos, sio_8211UnitTerminator)) {
        dataFieldName_.assign(piece.begin(), piece.end());
        if (field.getVariableSubfield(piece, pos, sio_8211UnitTerminator)) {
            arrayDescriptor_.assign(piece.begin(), piece.end());
            if (field.getVariableSubfield(piece, pos, sio_8211UnitTerminator)) {
                formatControls_.assign(piece.begin(), piece.end());
            }
        }
    }
}

sio_8211DDRField::~sio_8211DDRField() = default;

sio_Buffer sio_8211DDRField::getField() const {
    sio_Buffer buffer;
    buffer.addData(dataStructCode_);
    buffer.addData(dataTypeCode_);
    // With the two codes these four characters make six bytes of field controls, the default field
    // control length of a descriptive leader. A name of 2 characters, a descriptor of 3 and
    // controls of 5 then give 6 + 2 + 1 + 3 + 1 + 5 + 1 = 19 bytes.
    addText(buffer, "00;&");
    addText(buffer, dataFieldName_);
    buffer.addData(sio_8211UnitTerminator);
    addText(buffer, arrayDescriptor_);
    buffer.addData(sio_8211UnitTerminator);
    addText(buffer, formatControls_);
    buffer.addData(sio_8211FieldTerminator);
    return buffer;
}

// Stores a character, not a number: vector becomes '1', byte 0x31.
void sio_8211DDRField::setDataStructCode(sio_8211FieldFormat::data_struct_code code) {
    switch (code) {
        case sio_8211FieldFormat::elementary:
            dataStructCode_ = '0';
            break;
        case sio_8211FieldFormat::vector:
            dataStructCode_ = '1';
            break;
        case sio_8211FieldFormat::array:
            dataStructCode_ = '2';
            break;
        case sio_8211FieldFormat::concatenated:
            dataStructCode_ = '3';
            break;
        default:
            break;
    }
}

void sio_8211DDRField::setDataTypeCode(sio_8211FieldFormat::data_type_code code) {
    switch (code) {
        case sio_8211FieldFormat::char_string:
            dataTypeCode_ = '0';
            break;
        case sio_8211FieldFormat::implicit_point:
            dataTypeCode_ = '1';
            break;
        case sio_8211FieldFormat::explicit_point:
            dataTypeCode_ = '2';
            break;
        case sio_8211FieldFormat::explicit_point_scaled:
            dataTypeCode_ = '3';
            break;
        case sio_8211FieldFormat::char_bit_string:
            dataTypeCode_ = '4';
            break;
        case sio_8211FieldFormat::bit_string:
            dataTypeCode_ = '5';
            break;
        case sio_8211FieldFormat::mixed_data_type:
            dataTypeCode_ = '6';
            break;
        // An unlisted value keeps the earlier code, which is NUL in a default-constructed
        // description.
        default:
            break;
    }
}
