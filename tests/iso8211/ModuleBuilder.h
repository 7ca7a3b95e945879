// Builds ISO 8211 modules for the tests and benchmarks with the record layer's own writer
// (sio_8211ModuleWriter, and sio_8211DR for single records).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "iso8211/sio_8211DDR.h"
#include "iso8211/sio_8211DR.h"
#include "iso8211/sio_8211ModuleWriter.h"
#include "iso8211/sio_Buffer.h"

namespace sdts_test {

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
inline std::vector<sio_8211FieldDescription> cellFields() {
    return {{"CELL", "Cell", "MODN!RCID!ROWI!COLI", "(A(4),3I(6))"},
            {"CVLS", "Cell Values", "*ELEVATION", "(B(16))", '2'}};
}

inline sio_8211DDR makeCellDDR() {
    return sio_8211ModuleDDR("TESTCEL0.DDF", cellFields());
}

// Writes a cell module of rows x cols BI16 cells, value(row, col) each, one record per row.
// With reuse the first record carries the leader and directory for all of them.
inline void writeCellModule(std::ostream& os, int32_t rows, int32_t cols,
                            const std::function<int16_t(int32_t, int32_t)>& value,
                            bool reuse = true) {
    sio_8211ModuleWriter writer(os, "TESTCEL0.DDF", cellFields(), reuse);
    std::string cells(static_cast<std::size_t>(cols) * 2, '\0');
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t c = 0; c < cols; ++c) {
            const uint16_t v = static_cast<uint16_t>(value(row, c));
            cells[2 * static_cast<std::size_t>(c)] = static_cast<char>(v >> 8);
            cells[2 * static_cast<std::size_t>(c) + 1] = static_cast<char>(v & 0xFF);
        }
        char cell[32];
        std::snprintf(cell, sizeof cell, "CEL0%06d%06d%06d", static_cast<int>(row + 1),
                      static_cast<int>(row + 1), 1);
        writer.writeRecord({{"CELL", cell}, {"CVLS", cells}});
    }
    writer.close();
}

}  // namespace sdts_test
