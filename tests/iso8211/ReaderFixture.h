// An in-memory module opened with the reader, for the reader tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "iso8211/sc_Record.h"
#include "iso8211/sio_Reader.h"
#include "tests/iso8211/ModuleBuilder.h"

namespace sdts_test {

class OpenModule {
public:
    OpenModule(const std::string& bytes, const sio_8211ConverterDictionary* dictionary)
        : in(bytes, std::ios::in | std::ios::binary), reader(in, dictionary) {}

    // Walks the module as the transfer reader does, keeping a copy of every decoded record
    // and the results of get.
    std::vector<sc_Record> readAll(std::vector<bool>* results = nullptr) {
        std::vector<sc_Record> out;
        sc_Record record;
        for (sio_8211ForwardIterator it(reader); it; ++it) {
            const bool ok = it.get(record);
            if (results) results->push_back(ok);
            out.push_back(record);
        }
        return out;
    }

    std::istringstream in;
    sio_8211Reader reader;
};

inline std::string moduleBytes(const sio_8211DDR& ddr, const std::vector<sio_8211DR>& records) {
    std::string bytes = bytesOf(ddr);
    for (const sio_8211DR& dr : records)
        bytes += bytesOf(dr);
    return bytes;
}

// A data record of one field (and its 0001 record number), `data` without terminator.
inline sio_8211DR oneFieldRecord(const std::string& tag, const std::string& data,
                                 int32_t number = 1) {
    sio_8211DR dr;
    dr.addField("0001", recordNumber(number));
    dr.addField(tag, text(data + "\x1E"));
    return dr;
}

}  // namespace sdts_test
