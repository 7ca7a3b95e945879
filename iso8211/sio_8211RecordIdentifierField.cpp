/*
 * Assembles two terminated byte strings: the record identifier's description, from codes and name
 * set at construction, and the stored record number.
 */
#include "iso8211/sio_8211RecordIdentifierField.h"

#include <cstdio>
#include <string>

#include "iso8211/sio_8211Field.h"
#include "iso8211/sio_Buffer.h"

sio_8211RecordIdentifierField::sio_8211RecordIdentifierField() {
    setDataStructCode('0');
    setDataTypeCode('1');
    setDataFieldName("DDF RECORD IDENTIFIER");
}

// With the constructor's values the bytes are "0100;&DDF RECORD IDENTIFIER" and the terminator.
sio_Buffer sio_8211RecordIdentifierField::getField() const {
    sio_Buffer buffer;
    buffer.addData(getDataStructCode());
    buffer.addData(getDataTypeCode());
    buffer.addData("00;&", 4);
    const std::string& name = getDataFieldName();
    buffer.addData(name.data(), static_cast<int32_t>(name.size()));
    buffer.addData(sio_8211FieldTerminator);
    return buffer;
}

sio_Buffer sio_8211RecordIdentifierField::recordNum() const {
    char digits[16];
    // The returned count excludes the closing null, so "0000001" enters the buffer as seven bytes.
    const int n = std::snprintf(digits, sizeof digits, "%07d", static_cast<int>(recordNum_));
    sio_Buffer buffer(digits, n);
    buffer.addData(sio_8211FieldTerminator);
    return buffer;
}
