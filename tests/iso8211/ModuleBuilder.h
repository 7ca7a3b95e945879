// Builds ISO 8211 modules for the tests and benchmarks with the record layer's own writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "iso8211/sio_8211DDR.h"
#include "iso8211/sio_8211DDRField.h"
#include "iso8211/sio_8211DR.h"
#include "iso8211/sio_8211FileTitleField.h"
#include "iso8211/sio_8211RecordIdentifierField.h"
#include "iso8211/sio_Buffer.h"

namespace sdts_test {

struct FieldDescription {
    std::string tag;
    char structCode;
    char typeCode;
    std::string name;
    std::string labels;
    std::string formats;
};

// A descriptive record with the file title (0000), the record identifier (0001) and the
// given field descriptions, in that order.
inline sio_8211DDR makeDDR(const std::string& title, const std::vector<FieldDescription>& fields) {
    sio_8211DDR ddr;
    ddr.addField("0000", sio_8211FileTitleField(title).getField());
    ddr.addField("0001", sio_8211RecordIdentifierField().getField());
    for (const FieldDescription& f : fields) {
        sio_8211DDRField description;
        description.setDataStructCode(f.structCode);
        description.setDataTypeCode(f.typeCode);
        description.setDataFieldName(f.name);
        description.setArrayDescriptor(f.labels);
        description.setFormatControls(f.formats);
        ddr.addField(f.tag, description.getField());
    }
    return ddr;
}

inline sio_Buffer text(const std::string& s) {
    return sio_Buffer(s.data(), static_cast<int32_t>(s.size()));
}

// The bytes of a 0001 field: the record number in seven digits and the field terminator.
inline sio_Buffer recordNumber(int32_t n) {
    char digits[16];
    const int len = std::snprintf(digits, sizeof digits, "%07d\x1E", static_cast<int>(n));
    return sio_Buffer(digits, len);
}

inline std::string bytesOf(const sio_8211Record& record) {
    std::ostringstream os(std::ios::out | std::ios::binary);
    os << record;
    return os.str();
}

// The descriptions of a USGS cell module: CELL (module name, record id, row and column) and
// CVLS, one BI16 "ELEVATION" per column.
inline sio_8211DDR makeCellDDR() {
    return makeDDR("TESTCEL0.DDF",
                   {{"CELL", '1', '6', "Cell", "MODN!RCID!ROWI!COLI", "(A(4),3I(6))"},
                    {"CVLS", '2', '6', "Cell Values", "*ELEVATION", "(B(16))"}});
}

// Writes a cell module of rows x cols BI16 cells, value(row, col) each, one record per row.
// With reuse the first record carries the leader and directory for all of them.
inline void writeCellModule(std::ostream& os, int32_t rows, int32_t cols,
                            const std::function<int16_t(int32_t, int32_t)>& value,
                            bool reuse = true) {
    os << makeCellDDR();
    std::vector<char> cells(static_cast<std::size_t>(cols) * 2 + 1);
    cells.back() = '\x1E';
    const auto fill = [&](int32_t row) {
        for (int32_t c = 0; c < cols; ++c) {
            const uint16_t v = static_cast<uint16_t>(value(row, c));
            cells[2 * static_cast<std::size_t>(c)] = static_cast<char>(v >> 8);
            cells[2 * static_cast<std::size_t>(c) + 1] = static_cast<char>(v & 0xFF);
        }
    };
    const auto cellField = [](int32_t row) {
        char buf[32];
        const int len = std::snprintf(buf, sizeof buf, "CEL0%06d%06d%06d\x1E",
                                      static_cast<int>(row + 1), static_cast<int>(row + 1), 1);
        return sio_Buffer(buf, len);
    };
    sio_8211DR dr;
    for (int32_t row = 0; row < rows; ++row) {
        fill(row);
        if (row == 0 || !reuse) {
            dr = sio_8211DR();
            dr.addField("0001", recordNumber(row + 1));
            dr.addField("CELL", cellField(row));
            dr.addField("CVLS", sio_Buffer(cells));
            if (reuse) dr.reuseLeaderAndDirectory(true);
            os << dr;
            if (reuse) dr.wroteDroppedLeaderAndDir(true);
            continue;
        }
        // Same layout: overwrite the fields in place and write only the field area.
        auto field = dr.getFieldArea_().begin();
        field->setData(recordNumber(row + 1).data());
        (++field)->setData(cellField(row).data());
        (++field)->setData(cells);
        os << dr;
    }
}

}  // namespace sdts_test
