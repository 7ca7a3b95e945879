/*
 * Converts directory entries to and from fixed-width text whose column widths come from the shared
 * leader. Setting a value may widen the leader, which affects every entry that uses it, so set all
 * entries before writing any. Reading goes the other way: the leader's sizes decide how many bytes
 * to take and are left unchanged.
 */
#include "iso8211/sio_8211DirEntry.h"

#include <iomanip>
#include <istream>
#include <ostream>

#include "iso8211/sio_8211Leader.h"
#include "iso8211/sio_Utils.h"

namespace {

// A size digit on file is 0..9; the tag size may grow past that through setTag, so allow
// some room while keeping the read buffer on the stack.
constexpr int32_t kMaxEntryWidth = 64;

// Replaces the state instead of adding to it: eofbit is dropped, an earlier badbit survives and
// failbit is set.
void failStream(std::istream& is) {
    is.clear((is.rdstate() & std::ios::badbit) | std::ios::failbit);
}

}  // namespace

sio_8211DirEntry::sio_8211DirEntry(sio_8211Leader& leader) : leader_(&leader) {}

// The first power of ten that divides to a nonzero quotient gives the width: 347 fails at 10000
// and 1000, then 347 / 100 is 3, so the result is 3. Zero falls through to 1.
int32_t sio_8211DirEntry::maxWidth_(int32_t value) {
    int32_t width = 5;
    for (int32_t power = 10000; power >= 1; power /= 10, --width) {
        if (value / power != 0) return width;
    }
    return 1;
}

// The size is raised but not lowered, so the leader ends up fitting the widest entry.
void sio_8211DirEntry::setFieldLength(int32_t length) {
    fieldLength_ = length;
    if (!leader_) return;
    const int32_t width = maxWidth_(length);
    if (width > leader_->getSizeOfFieldLengthField()) leader_->setSizeOfFieldLengthField(width);
}

void sio_8211DirEntry::setPosition(int32_t position) {
    position_ = position;
    if (!leader_) return;
    const int32_t width = maxWidth_(position);
    if (width > leader_->getSizeOfFieldPosField()) leader_->setSizeOfFieldPosField(width);
}

void sio_8211DirEntry::setTag(const std::string& tag) {
    tag_ = tag;
    if (!leader_) return;
    const int32_t width = static_cast<int32_t>(tag.size());
    if (width > leader_->getSizeOfFieldTagField()) leader_->setSizeOfFieldTagField(width);
}

// Widths 4, 3 and 4 turn tag 0001, length 47 and position 120 into "0001 47 120" with default
// padding.
std::ostream& sio_8211DirEntry::streamInsert(std::ostream& os) const {
    const int32_t tagWidth = leader_ ? leader_->getSizeOfFieldTagField() : 0;
    const int32_t lengthWidth = leader_ ? leader_->getSizeOfFieldLengthField() : 0;
    const int32_t posWidth = leader_ ? leader_->getSizeOfFieldPosField() : 0;
    os << std::setw(tagWidth) << tag_ << std::setw(lengthWidth) << fieldLength_
       << std::setw(posWidth) << position_;
    return os;
}

std::istream& operator>>(std::istream& is, sio_8211DirEntry& entry) {
    const sio_8211Leader* leader = entry.leader_;
    if (!leader) {
        failStream(is);
        return is;
    }
    const int32_t tagSize = leader->getSizeOfFieldTagField();
    const int32_t lengthSize = leader->getSizeOfFieldLengthField();
    const int32_t posSize = leader->getSizeOfFieldPosField();
    // The upper bound keeps the read inside the stack buffer.
    if (tagSize < 1 || lengthSize < 1 || posSize < 1 ||
        tagSize + lengthSize + posSize > kMaxEntryWidth) {
        failStream(is);
        return is;
    }
    const int32_t n = tagSize + lengthSize + posSize;
    char bytes[kMaxEntryWidth];
    if (!is.fail()) is.read(bytes, n);
    if (is.fail() || is.gcount() != n) {
        failStream(is);
        return is;
    }
    // Members are assigned directly, after a complete read: a failed read leaves the entry as it
    // was, and the setters' widening is bypassed. Sizes 4, 3 and 4 put the length at byte 4 and
    // the position at byte 7.
    entry.tag_ = sio_Utils::getString(bytes, 0, tagSize);
    entry.fieldLength_ = sio_Utils::getLong(bytes, tagSize, lengthSize);
    entry.position_ = sio_Utils::getLong(bytes, tagSize + lengthSize, posSize);
    return is;
}

std::ostream& operator<<(std::ostream& os, const sio_8211DirEntry& entry) {
    return entry.streamInsert(os);
}
