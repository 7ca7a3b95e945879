// sio_8211DDRField: one field description of a descriptive record, split into its data
// structure and type codes, the field name, the array descriptor (subfield labels) and the
// format controls.
#pragma once

#include <cstdint>
#include <string>

#include "iso8211/sio_8211FieldFormat.h"

class sio_Buffer;
class sio_8211DDRLeader;
class sio_8211Field;

class sio_8211DDRField {
public:
    sio_8211DDRField() = default;
    // Parses the raw description: the codes from bytes 0 and 1, then name, array descriptor
    // and format controls as unit-terminated pieces after the field controls.
    sio_8211DDRField(const sio_8211DDRLeader& leader, const sio_8211Field& field);
    sio_8211DDRField(const sio_8211DDRField&) = default;
    sio_8211DDRField& operator=(const sio_8211DDRField&) = default;
    virtual ~sio_8211DDRField();

    // The description's bytes: both codes, "00;&", name, array descriptor and format controls
    // separated by unit terminators, and the field terminator.
    virtual sio_Buffer getField() const;

    char getDataStructCode() const { return dataStructCode_; }
    void setDataStructCode(char code) { dataStructCode_ = code; }
    // Stores the code's character; any other enumeration value leaves the code unchanged.
    void setDataStructCode(sio_8211FieldFormat::data_struct_code code);

    char getDataTypeCode() const { return dataTypeCode_; }
    void setDataTypeCode(char code) { dataTypeCode_ = code; }
    void setDataTypeCode(sio_8211FieldFormat::data_type_code code);

    const std::string& getDataFieldName() const { return dataFieldName_; }
    void setDataFieldName(const std::string& name) { dataFieldName_ = name; }
    const std::string& getArrayDescriptor() const { return arrayDescriptor_; }
    void setArrayDescriptor(const std::string& descriptor) { arrayDescriptor_ = descriptor; }
    const std::string& getFormatControls() const { return formatControls_; }
    void setFormatControls(const std::string& controls) { formatControls_ = controls; }

private:
    char dataStructCode_ = 0;
    char dataTypeCode_ = 0;
    std::string dataFieldName_;
    std::string arrayDescriptor_;
    std::string formatControls_;
    int32_t fieldControlLength_ = 0;
};
