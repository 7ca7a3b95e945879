// sio_8211FileTitleField: the description of the file control field (tag 0000), which
// carries the file title as its name.
#pragma once

#include <string>

#include "iso8211/sio_8211DDRField.h"

class sio_8211FileTitleField : public sio_8211DDRField {
public:
    sio_8211FileTitleField();
    explicit sio_8211FileTitleField(const std::string& title);

    // Both codes, "00;&", the title, two unit terminators and the field terminator.
    sio_Buffer getField() const override;
};
