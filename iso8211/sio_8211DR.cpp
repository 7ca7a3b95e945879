/*
 * Reads, extends and writes data records, with or without a leader and directory of their own.
 * Without reuse, a read replaces the leader, then the directory, then the fields; with reuse, the
 * stored directory locates the fields and stays in force for the next record. A reusing record
 * still writes its leader and directory until its caller sets the written flag, which writing
 * itself leaves alone.
 */
#include "iso8211/sio_8211DR.h"

#include <istream>
#include <iterator>
#include <ostream>

#include "iso8211/sio_Buffer.h"

sio_8211DR::sio_8211DR() {
    getDirectory_().setLeader(leader_);
}

sio_8211DR::sio_8211DR(const sio_8211DRLeader& leader, const sio_8211Directory& directory)
    : reuseLeaderAndDirectory_(true) {
    setLeader(leader);
    setDirectory(directory);
    // Ties the copied directory to this record's own leader, which lives as long as the directory
    // does.
    getDirectory_().setLeader(leader_);
    // The copied entries referred to another record's fields; this one has none yet.
    for (sio_8211DirEntry& entry : getDirectory_()) {
        entry.setLeader(leader_);
        entry.resetField_();
    }
}

sio_8211DR::sio_8211DR(const sio_8211DR& other)
    : sio_8211Record(other),
      leader_(other.leader_),
      reuseLeaderAndDirectory_(other.reuseLeaderAndDirectory_),
      wroteDroppedLeaderAndDir_(other.wroteDroppedLeaderAndDir_) {
    set_forward_pointers_(other);
}

sio_8211DR& sio_8211DR::operator=(const sio_8211DR& other) {
    if (this != &other) {
        sio_8211Record::operator=(other);
        leader_ = other.leader_;
        reuseLeaderAndDirectory_ = other.reuseLeaderAndDirectory_;
        wroteDroppedLeaderAndDir_ = other.wroteDroppedLeaderAndDir_;
        set_forward_pointers_(other);
    }
    return *this;
}

sio_8211DR::~sio_8211DR() = default;

void sio_8211DR::reuseLeaderAndDirectory(bool reuse) {
    reuseLeaderAndDirectory_ = reuse;
    // Switching reuse off leaves the identifier at 'R'.
    if (reuse) leader_.setLeaderIdentifier('R');
}

bool sio_8211DR::addRepeatingField(const sio_Buffer& buffer, bool is_variable) {
    sio_8211FieldArea& area = getFieldArea_();
    sio_8211Directory& directory = getDirectory_();
    if (area.empty() || directory.empty()) return true;
    std::vector<char>& data = area.back().getData();
    if (!data.empty()) {
        // The last byte is taken to be the field terminator. Extending "AB" plus terminator by
        // "CD" plus terminator gives "AB", unit terminator, "CD", terminator (6 bytes) when
        // variable, and "ABCD", terminator (5 bytes) otherwise. The buffer must bring its own
        // terminator, since none is added here.
        if (is_variable) {
            data.back() = sio_8211UnitTerminator;
        } else {
            data.pop_back();
        }
    }
    area.back().addData(buffer.data());
    // The last entry describes the last field, so its length has to follow the field's growth or
    // the directory would no longer match the data.
    directory.back().setFieldLength(area.back().getDataLength());
    return true;
}

std::istream& sio_8211DR::streamExtract(std::istream& is) {
    int64_t end = 0;
    return read_(is, streamSize_(is), -1, end);
}

std::istream& sio_8211DR::read_(std::istream& is, int64_t streamSize, int64_t here, int64_t& end) {
    if (is.fail()) return is;
    sio_8211Directory& directory = getDirectory_();
    // Read into a local first, so a leader that fails to read leaves the record's own untouched.
    sio_8211DRLeader fresh;
    if (!reuseLeaderAndDirectory_) {
        is >> fresh;
        if (is.fail()) return is;
        setLeader(fresh);
        directory.setLeader(leader_);
        is >> directory;
        if (is.fail()) return is;
        here = -1;  // the directory's length is known only to the stream
    }
    if (here < 0) {
        const std::istream::pos_type pos = is.tellg();
        if (pos == std::istream::pos_type(-1)) {
            is.setstate(std::ios::failbit);
            return is;
        }
        here = static_cast<int64_t>(pos);
    }

    // Fields are read into the nodes of the previous record, so a record shaped like the one
    // before it allocates nothing.
    sio_8211FieldArea& area = getFieldArea_();
    // Field positions count from this fixed offset while `here` moves on with each read: with a
    // start of 100, a field at position 12 is read from offset 112.
    const int64_t start = here;
    auto field = area.begin();
    for (auto entry = directory.begin(); entry != directory.end(); ++entry) {
        // More entries than fields left over from the previous record: the area grows by one.
        if (field == area.end()) field = area.emplace(area.end());
        if (!readFieldAt_(is, start, *entry, *field, streamSize, here)) {
            // The field that failed stays in the area; its entry and the later ones refer to
            // no field, so nothing decodes them.
            for (auto rest = entry; rest != directory.end(); ++rest)
                rest->resetField_();
            area.erase(std::next(field), area.end());
            return is;
        }
        entry->setField(*field);
        ++field;
    }
    // Drops what a longer previous record left behind: after 5 fields, a record of 3 erases the
    // last two.
    area.erase(field, area.end());
    if (!reuseLeaderAndDirectory_) setLeader(fresh);
    // Set on success alone; every early return leaves the caller's value as it was.
    end = here;
    return is;
}

std::ostream& sio_8211DR::streamInsert(std::ostream& os) const {
    // The leader pads its numbers with the stream's fill character. The setting stays on the
    // stream after the call.
    os.fill('0');
    if (!(reuseLeaderAndDirectory_ && wroteDroppedLeaderAndDir_)) {
        // Must come before the output, because the leader is written ahead of the fields it
        // describes.
        const_cast<sio_8211DR*>(this)->synchLeaderWithRecord_();
        os << leader_ << getDirectory();
    }
    os << getFieldArea();
    return os;
}
