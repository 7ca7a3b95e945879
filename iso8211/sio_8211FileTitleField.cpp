/*
 * Builds the description of the file control field, with both codes set to '0' at construction and
 * the title kept as the field name.
 */
#include "iso8211/sio_8211FileTitleField.h"

#include "iso8211/sio_8211Field.h"
#include "iso8211/sio_Buffer.h"

sio_8211FileTitleField::sio_8211FileTitleField() : sio_8211FileTitleField(std::string()) {}

sio_8211FileTitleField::sio_8211FileTitleField(const std::string& title) {
    setDataStructCode('0');
    setDataTypeCode('0');
    setDataFieldName(title);
}

sio_Buffer sio_8211FileTitleField::getField() const {
    sio_Buffer buffer;
    buffer.addData(getDataStructCode());
    buffer.addData(getDataTypeCode());
    buffer.addData("00;&", 4);
    const std::string& title = getDataFieldName();
    buffer.addData(title.data(), static_cast<int32_t>(title.size()));
    // The first unit terminator ends the title; the second directly after it leaves an empty part.
    buffer.addData(sio_8211UnitTerminator);
    buffer.addData(sio_8211UnitTerminator);
    buffer.addData(sio_8211FieldTerminator);
    return buffer;
}
