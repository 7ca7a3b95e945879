/*
 * Reads a descriptive record in stream order: leader, directory, then one field per directory
 * entry. Each step needs the one before it, and the first failure ends the read with the stream's
 * error state set.
 */
#include "iso8211/sio_8211DDR.h"

#include <istream>

sio_8211DDR::sio_8211DDR() {
    getDirectory_().setLeader(leader_);
}

sio_8211DDR::sio_8211DDR(const sio_8211DDR& other) : sio_8211Record(other), leader_(other.leader_) {
    // Linked last, when this object's own leader, directory and fields are in place.
    set_forward_pointers_(other);
}

sio_8211DDR& sio_8211DDR::operator=(const sio_8211DDR& other) {
    if (this != &other) {
        sio_8211Record::operator=(other);
        leader_ = other.leader_;
        set_forward_pointers_(other);
    }
    return *this;
}

sio_8211DDR::~sio_8211DDR() = default;

std::istream& sio_8211DDR::streamExtract(std::istream& is) {
    const int64_t size = streamSize_(is);
    is >> leader_;
    if (is.fail()) return is;
    getDirectory_().setLeader(leader_);
    is >> getDirectory_();
    if (is.fail()) return is;

    sio_8211FieldArea& area = getFieldArea_();
    area.clear();
    const int64_t base = leader_.getBaseAddrOfFieldArea();
    // Entries are unlinked before the first read, so after a failure the failing entry and those
    // behind it refer to no field.
    for (sio_8211DirEntry& entry : getDirectory_())
        entry.resetField_();
    int64_t cursor = -1;
    for (sio_8211DirEntry& entry : getDirectory_()) {
        area.emplace_back();
        if (!readFieldAt_(is, base, entry, area.back(), size, cursor)) return is;
        entry.setField(area.back());
    }
    return is;
}
