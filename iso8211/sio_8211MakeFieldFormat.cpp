#include "iso8211/sio_8211MakeFieldFormat.h"

#include "iso8211/sio_8211DDRField.h"
#include "iso8211/sio_8211FormatControls.h"

bool sio_8211MakeFieldFormat(sio_8211FieldFormat& ff, const sio_8211DDRField& ddr_field,
                             const std::string& field_tag,
                             const sio_8211ConverterDictionary* binary_converter_hints) {
    ff.setTag(field_tag);
    ff.setName(ddr_field.getDataFieldName());

    char structCode = ddr_field.getDataStructCode();
    if (structCode < '0' || structCode > '3') return false;
    ff.setDataStructCode(static_cast<sio_8211FieldFormat::data_struct_code>(structCode - '0'));

    char typeCode = ddr_field.getDataTypeCode();
    if (typeCode < '0' || typeCode > '6') return false;
    ff.setDataTypeCode(static_cast<sio_8211FieldFormat::data_type_code>(typeCode - '0'));

    // One subfield format per label; the leading "*" of an array descriptor marks a
    // repeating field and is not part of the first label. An empty label ends the list.
    const std::string& descriptor = ddr_field.getArrayDescriptor();
    std::string::size_type pos = 0;
    if (ff.getDataStructCode() == sio_8211FieldFormat::array && !descriptor.empty() &&
        descriptor[0] == '*') {
        pos = 1;
        ff.setIsRepeating(true);
    }
    while (pos < descriptor.size()) {
        std::string::size_type bang = descriptor.find('!', pos);
        std::string::size_type stop = bang == std::string::npos ? descriptor.size() : bang;
        if (stop == pos) break;
        sio_8211SubfieldFormat sf;
        sf.setLabel(descriptor.substr(pos, stop - pos));
        ff.push_back(sf);
        if (bang == std::string::npos) break;
        pos = bang + 1;
    }

    // The parse state is this call's own. The result is not examined: a syntax error
    // leaves the subfields not yet reached with their defaults.
    const std::string& controls = ddr_field.getFormatControls();
    sio_8211ParseContext context(ff, binary_converter_hints, controls.data(), controls.size());
    sio_8211_yyparse(context);
    return true;
}
