/*
 * Turns a transfer's DDSH format text into a binary kind, then that kind into the cell module's
 * converters.
 */
#include "sdts/CellValues.h"

#include "sdts/SDTSModule.h"

std::string sdts::ReadCellFormatText(const std::wstring& pathAndBase) {
    std::string fmt;
    if (!getSubfieldByNames(pathAndBase + L"DDSH.DDF", "Data Dictionary/Schema", "FMT").getA(fmt)) {
        throw sio_Exception(sio_Exception::read_error, msgError_Read_Data);
    }
    return fmt;
}

const sio_8211BinaryKind& sdts::CellKind(const std::string& fmt) {
    const sio_8211BinaryKind* kind = sio_8211FindBinaryKind(fmt);
    if (!kind) throw sio_Exception(sio_Exception::unknown_format, msgError_UnknownElevationFormat);
    // Must stay a reference into the table: CellStream subtracts the table's start from its
    // address to choose a decoder.
    return *kind;
}

sio_8211ConverterDictionary sdts::CellDictionary(const sio_8211BinaryKind& kind) {
    return {{"X", &_BI32_converter}, {"Y", &_BI32_converter}, {"ELEVATION", kind.converter}};
}
