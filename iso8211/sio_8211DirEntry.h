// sio_8211DirEntry: one directory entry: a field's tag, its length on file (terminator
// included) and its position in the field area. Its widths on file are the three sizes of
// the record's leader, which the entry refers to without owning it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

class sio_8211Field;
class sio_8211Leader;

class sio_8211DirEntry {
public:
    sio_8211DirEntry() = default;
    explicit sio_8211DirEntry(sio_8211Leader& leader);
    sio_8211DirEntry(const sio_8211DirEntry&) = default;
    sio_8211DirEntry& operator=(const sio_8211DirEntry&) = default;

    int32_t getFieldLength() const { return fieldLength_; }
    int32_t getPosition() const { return position_; }
    const std::string& getTag() const { return tag_; }
    // The field this entry describes, or null when none was read or set for it.
    const sio_8211Field* getField() const { return field_; }
    sio_8211Leader* getLeader() const { return leader_; }

    // The three setters also widen the leader's size fields to fit the value.
    void setFieldLength(int32_t length);
    void setPosition(int32_t position);
    void setTag(const std::string& tag);
    void setField(const sio_8211Field& field) { field_ = &field; }
    void setLeader(sio_8211Leader& leader) { leader_ = &leader; }

    // Detaches the entry from its field (a field that could not be read).
    void resetField_() { field_ = nullptr; }

    std::ostream& streamInsert(std::ostream& os) const;

    // Decimal digits of `value`, between 1 and 5.
    static int32_t maxWidth_(int32_t value);

private:
    friend std::istream& operator>>(std::istream& is, sio_8211DirEntry& entry);

    int32_t fieldLength_ = 0;
    int32_t position_ = 0;
    std::string tag_;
    const sio_8211Field* field_ = nullptr;
    sio_8211Leader* leader_ = nullptr;
};

// Reads tag, field length and position in the widths of the entry's leader. A short read (or
// an entry without a leader, or with sizes no leader could carry) leaves the stream failed.
std::istream& operator>>(std::istream& is, sio_8211DirEntry& entry);
std::ostream& operator<<(std::ostream& os, const sio_8211DirEntry& entry);
