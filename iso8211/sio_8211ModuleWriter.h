// sio_8211ModuleWriter: writes one ISO 8211 module on the record layer's write side: the
// descriptive record (file title, record identifier, the given field descriptions), then the
// data records, each opened by its 0001 record number, optionally in the leader-reuse mode.
// A failed write throws; what was written before stays in the file or stream.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "iso8211/sio_8211DDR.h"
#include "iso8211/sio_8211DR.h"

// One field description of a module's descriptive record.
struct sio_8211FieldDescription {
    std::string tag;
    std::string name;
    std::string labels;   // array descriptor, e.g. "MODN!RCID" or "*ELEVATION"
    std::string formats;  // format controls, e.g. "(A,I,2A)"
    char structCode = '1';
    char typeCode = '6';
};

// The descriptive record a module writer writes: the file title 0000, the record identifier
// 0001 (its description as the USGS files spell it), then the given descriptions in order.
sio_8211DDR sio_8211ModuleDDR(const std::string& title,
                              const std::vector<sio_8211FieldDescription>& fields);

// Writes one ISO 8211 module: the descriptive record at construction (sio_8211ModuleDDR),
// then one data record per writeRecord, each opened by its 0001 record number. Throws
// std::runtime_error when the file cannot be written.
class sio_8211ModuleWriter {
public:
    // With reuseLeader the first data record carries leader identifier 'R' and every later
    // record is written as a bare field area; those records must then have the same fields
    // with the same byte counts (std::invalid_argument otherwise).
    sio_8211ModuleWriter(const std::filesystem::path& file, const std::string& title,
                         const std::vector<sio_8211FieldDescription>& fields,
                         bool reuseLeader = false);
    // The same into a caller's binary stream, which must outlive the writer.
    sio_8211ModuleWriter(std::ostream& out, const std::string& title,
                         const std::vector<sio_8211FieldDescription>& fields,
                         bool reuseLeader = false);
    sio_8211ModuleWriter(const sio_8211ModuleWriter&) = delete;
    sio_8211ModuleWriter& operator=(const sio_8211ModuleWriter&) = delete;

    // Fields as (tag, data bytes without the field terminator), in record order.
    void writeRecord(const std::vector<std::pair<std::string, std::string>>& fields);

    // Flushes and closes the file (a caller's stream is flushed only); throws
    // std::runtime_error on a write failure.
    void close();

private:
    std::string name_;  // the file, for messages
    std::ofstream file_;
    std::ostream& out_;  // file_ or the caller's stream
    sio_8211DR record_;
    std::vector<char> scratch_;
    int32_t recordCount_ = 0;
    bool reuseLeader_ = false;
};

// The subfields of a data field joined with unit terminators, as variable-length subfields
// are written.
std::string sio_8211JoinSubfields(const std::vector<std::string>& values);
