/*
 * Keeps a directory and a field area in step and recomputes the leader from them before each
 * write. Entries are tied to the leader and to the stored fields, so a copied record has to be
 * relinked through set_forward_pointers_ once the derived class has copied its leader. Reading
 * helpers work with absolute stream offsets and check a field's extent before its bytes are read.
 */
#include "iso8211/sio_8211Record.h"

#include <istream>
#include <limits>
#include <ostream>

#include "iso8211/sio_8211Leader.h"
#include "iso8211/sio_Buffer.h"

sio_8211Record::~sio_8211Record() = default;

// Relinking cannot happen here: the leader belongs to the derived class, which is not yet
// constructed while this base constructor runs.
sio_8211Record::sio_8211Record(const sio_8211Record& other)
    : directory_(other.directory_), fieldArea_(other.fieldArea_) {}

sio_8211Record& sio_8211Record::operator=(const sio_8211Record& other) {
    if (this != &other) {
        directory_ = other.directory_;
        fieldArea_ = other.fieldArea_;
    }
    return *this;
}

// Walks this directory, this field area and the source directory in parallel. With three entries
// but two fields, the third entry is reset rather than tied to a field that does not exist.
void sio_8211Record::set_forward_pointers_(const sio_8211Record& from) {
    sio_8211Leader& leader = getLeader_();
    directory_.setLeader(leader);
    auto field = fieldArea_.begin();
    auto source = from.directory_.begin();
    for (sio_8211DirEntry& entry : directory_) {
        entry.setLeader(leader);
        const bool hadField = source != from.directory_.end() && source->getField() != nullptr;
        if (hadField && field != fieldArea_.end()) {
            entry.setField(*field);
        } else {
            entry.resetField_();
        }
        if (field != fieldArea_.end()) ++field;
        if (source != from.directory_.end()) ++source;
    }
}

std::ostream& sio_8211Record::streamInsert(std::ostream& os) const {
    // The derived classes keep their leader mutable: writing brings it up to date.
    const_cast<sio_8211Record*>(this)->synchLeaderWithRecord_();
    os.fill('0');
    os << getLeader() << directory_ << fieldArea_;
    return os;
}

void sio_8211Record::setLeader(const sio_8211Leader& leader) {
    // The qualified call assigns only the base part, so fields that a derived leader adds keep
    // their values.
    getLeader_().sio_8211Leader::operator=(leader);
}

void sio_8211Record::setDirectory(const sio_8211Directory& directory) {
    directory_ = directory;
}

void sio_8211Record::setFieldArea(const sio_8211FieldArea& fieldArea) {
    fieldArea_ = fieldArea;
}

// The field is stored first so that the entry refers to the stored copy, not to the caller's
// argument. Positions accumulate: after fields of 8 and 5 bytes at positions 0 and 8, the next one
// starts at 13.
bool sio_8211Record::addField(const std::string& tag, const sio_8211Field& field) {
    fieldArea_.push_back(field);
    const bool first = directory_.empty();
    const int32_t position =
        first ? 0 : directory_.back().getPosition() + directory_.back().getFieldLength();
    directory_.push_back(sio_8211DirEntry(getLeader_()));
    sio_8211DirEntry& entry = directory_.back();
    entry.setField(fieldArea_.back());
    entry.setTag(tag);
    entry.setPosition(position);
    entry.setFieldLength(fieldArea_.back().getDataLength());
    return true;
}

bool sio_8211Record::addField(const std::string& tag, const sio_Buffer& buffer) {
    return addField(tag, sio_8211Field(buffer));
}

// The single extra byte is the directory's terminator. With two entries of width 13 and 13 data
// bytes, the base address is 26 + 25 = 51 and the record length 24 + 26 + 13 + 1 = 64, which is
// base address plus data.
void sio_8211Record::synchLeaderWithRecord_() {
    sio_8211Leader& leader = getLeader_();
    const int32_t width = leader.getSizeOfFieldLengthField() + leader.getSizeOfFieldPosField() +
                          leader.getSizeOfFieldTagField();
    const int32_t n = static_cast<int32_t>(directory_.size());
    int32_t dataBytes = 0;
    for (const sio_8211Field& field : fieldArea_) {
        dataBytes += static_cast<int32_t>(field.getData().size());
    }
    leader.setRecordLength(24 + n * width + dataBytes + 1);
    leader.setBaseAddrOfFieldArea(n * width + 25);
}

int64_t sio_8211Record::streamSize_(std::istream& is) {
    if (is.fail()) return -1;
    // With end-of-file still set, tellg would fail and report -1.
    is.clear(is.rdstate() & ~std::ios::eofbit);
    const std::istream::pos_type here = is.tellg();
    if (here == std::istream::pos_type(-1)) return -1;
    is.seekg(0, std::ios::end);
    const std::istream::pos_type end = is.tellg();
    // A failed seek to the end must not block the seek back, as seekg does nothing on a failed
    // stream. A bad mark is kept.
    is.clear(is.rdstate() & ~std::ios::failbit);
    is.seekg(here);
    if (end == std::istream::pos_type(-1) || is.fail()) return -1;
    return static_cast<int64_t>(end);
}

// With start 100, position 20 and length 6, the field covers offsets 120 to 125 and the cursor
// ends at 126. The sums are 64-bit, so they cannot wrap before the range check.
bool sio_8211Record::readFieldAt_(std::istream& is, int64_t start, const sio_8211DirEntry& entry,
                                  sio_8211Field& field, int64_t streamSize, int64_t& cursor) {
    const int64_t length = entry.getFieldLength();
    const int64_t offset = start + entry.getPosition();
    // Offsets are 32-bit throughout; a field must lie inside the stream, terminator included.
    const bool fits = length >= 1 && entry.getPosition() >= 0 && start >= 0 &&
                      offset + length <= streamSize &&
                      offset + length <= std::numeric_limits<int32_t>::max();
    if (!fits) {
        is.clear((is.rdstate() & std::ios::badbit) | std::ios::failbit);
        cursor = -1;
        return false;
    }
    if (cursor != offset) is.seekg(static_cast<std::streamoff>(offset));
    // The directory length counts the terminator; the length given to the field does not.
    field.setDataLength(static_cast<int32_t>(length - 1));
    is >> field;
    // A cursor of -1 never equals a valid offset, so the next read is forced to seek.
    cursor = is.fail() ? -1 : offset + length;
    return !is.fail();
}

std::istream& operator>>(std::istream& is, sio_8211Record& record) {
    return record.streamExtract(is);
}

std::ostream& operator<<(std::ostream& os, const sio_8211Record& record) {
    return record.streamInsert(os);
}
