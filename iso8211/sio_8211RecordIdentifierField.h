// sio_8211RecordIdentifierField: the description of the record identifier field (tag 0001),
// and the record number written into each data record's 0001 field.
#pragma once

#include <cstdint>

#include "iso8211/sio_8211DDRField.h"

class sio_8211RecordIdentifierField : public sio_8211DDRField {
public:
    sio_8211RecordIdentifierField();

    // Both codes, "00;&", "DDF RECORD IDENTIFIER" and the field terminator.
    sio_Buffer getField() const override;
    // The record number, zero-padded to seven digits, and the field terminator.
    sio_Buffer recordNum() const;

private:
    int32_t recordNum_ = 1;
};
