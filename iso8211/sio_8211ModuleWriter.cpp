/*
 * Streams a descriptive record during construction, then turns each writeRecord call into one data
 * record. The data record and the scratch bytes are kept between calls, because in reuse mode the
 * first record becomes the template whose field bytes later calls overwrite. Stream state after a
 * write is examined only in close, so that call has to come last.
 */
#include "iso8211/sio_8211ModuleWriter.h"

#include <cstdio>
#include <stdexcept>

#include "iso8211/sio_8211DDRField.h"
#include "iso8211/sio_8211Field.h"
#include "iso8211/sio_8211FileTitleField.h"
#include "iso8211/sio_Buffer.h"

namespace fs = std::filesystem;

namespace {

sio_Buffer bufferOf(const std::vector<char>& bytes) {
    return sio_Buffer(bytes);
}

// Replaces whatever the vector held and adds one byte for the terminator, so "AB" yields three
// bytes.
void fillField(std::vector<char>& bytes, const std::string& data) {
    bytes.assign(data.begin(), data.end());
    bytes.push_back(sio_8211FieldTerminator);
}

// Seven digits is a minimum width: 12 becomes "0000012", and longer numbers are not cut. The 16
// bytes hold even the longest 32-bit value with its sign.
std::string recordNumberText(int32_t n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%07d", static_cast<int>(n));
    return digits;
}

}  // namespace

sio_8211DDR sio_8211ModuleDDR(const std::string& title,
                              const std::vector<sio_8211FieldDescription>& fields) {
    sio_8211DDR ddr;
    ddr.addField("0000", sio_8211FileTitleField(title).getField());
    // The record identifier's description as the USGS files spell it.
    sio_8211DDRField identifier;
    identifier.setDataStructCode('0');
    identifier.setDataTypeCode('1');
    identifier.setDataFieldName("DDF RECORD IDENTIFER");
    ddr.addField("0001", identifier.getField());
    for (const sio_8211FieldDescription& f : fields) {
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

sio_8211ModuleWriter::sio_8211ModuleWriter(const fs::path& file, const std::string& title,
                                           const std::vector<sio_8211FieldDescription>& fields,
                                           bool reuseLeader)
    : name_(file.string()), out_(file_), reuseLeader_(reuseLeader) {
    // Binary mode matters because newline translation would change byte counts that the leader and
    // directory state.
    file_.open(file, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!file_) throw std::runtime_error("cannot create " + name_);
    out_ << sio_8211ModuleDDR(title, fields);
}

sio_8211ModuleWriter::sio_8211ModuleWriter(std::ostream& out, const std::string& title,
                                           const std::vector<sio_8211FieldDescription>& fields,
                                           bool reuseLeader)
    : name_("the module"), out_(out), reuseLeader_(reuseLeader) {
    out_ << sio_8211ModuleDDR(title, fields);
}

void sio_8211ModuleWriter::writeRecord(
    const std::vector<std::pair<std::string, std::string>>& fields) {
    ++recordCount_;
    if (recordCount_ == 1 || !reuseLeader_) {
        record_ = sio_8211DR();
        fillField(scratch_, recordNumberText(recordCount_));
        record_.addField("0001", bufferOf(scratch_));
        for (const auto& [tag, data] : fields) {
            fillField(scratch_, data);
            record_.addField(tag, bufferOf(scratch_));
        }
        // The two flags straddle the write: the first record still goes out with leader and
        // directory, and only afterwards is it marked so that later writes emit the bare field
        // area.
        if (reuseLeader_) record_.reuseLeaderAndDirectory(true);
        out_ << record_;
        if (reuseLeader_) record_.wroteDroppedLeaderAndDir(true);
        return;
    }
    // Reuse: the directory of the first record describes this one too, so overwrite the
    // fields in place and write the bare field area.
    sio_8211FieldArea& area = record_.getFieldArea_();
    // The extra one is the 0001 field, which this method supplies itself and the caller does not
    // pass.
    if (area.size() != fields.size() + 1) {
        throw std::invalid_argument("record layout differs from the first record's");
    }
    auto field = area.begin();
    fillField(scratch_, recordNumberText(recordCount_));
    field->setData(scratch_);
    for (const auto& entry : fields) {
        ++field;
        // The stored length includes the terminator, so five data bytes need a stored length of 6.
        // Fields are matched by order; the tag only serves the message.
        if (static_cast<std::size_t>(field->getDataLength()) != entry.second.size() + 1) {
            throw std::invalid_argument("field " + entry.first + " differs in length");
        }
        fillField(scratch_, entry.second);
        field->setData(scratch_);
    }
    out_ << record_;
}

void sio_8211ModuleWriter::close() {
    out_.flush();
    // The state is taken before closing; the second check below catches a failure raised by the
    // close itself, since out_ may be file_.
    const bool good = out_.good();
    if (file_.is_open()) file_.close();
    if (!good || out_.fail()) throw std::runtime_error("cannot write " + name_);
}

// Terminators go between values only, so an empty middle value leaves two in a row. The closing
// field terminator is added later by writeRecord.
std::string sio_8211JoinSubfields(const std::vector<std::string>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += sio_8211UnitTerminator;
        out += values[i];
    }
    return out;
}
