// sio_8211Record: the frame shared by descriptive and data records: a directory and a field
// area, tied to a leader that the derived class holds. Every directory entry refers to the
// record's own leader and to its own field in the field area (the n-th entry to the n-th
// field); construction, reading, addField and copying keep that so.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "iso8211/sio_8211Directory.h"
#include "iso8211/sio_8211FieldArea.h"

class sio_Buffer;
class sio_8211Leader;

class sio_8211Record {
public:
    virtual ~sio_8211Record();

    virtual const sio_8211Leader& getLeader() const = 0;
    virtual std::istream& streamExtract(std::istream& is) = 0;
    // Brings the leader up to date and writes leader, directory and field area.
    virtual std::ostream& streamInsert(std::ostream& os) const;
    // Assigns the six shared leader fields to the record's leader.
    virtual void setLeader(const sio_8211Leader& leader);

    const sio_8211Directory& getDirectory() const { return directory_; }
    const sio_8211FieldArea& getFieldArea() const { return fieldArea_; }
    void setDirectory(const sio_8211Directory& directory);
    void setFieldArea(const sio_8211FieldArea& fieldArea);

    // Appends the field and an entry for it under `tag`, positioned after the previous entry's
    // field. The field's bytes are taken as they are (normally ending with the terminator).
    bool addField(const std::string& tag, const sio_8211Field& field);
    bool addField(const std::string& tag, const sio_Buffer& buffer);

    sio_8211Directory& getDirectory_() { return directory_; }
    sio_8211FieldArea& getFieldArea_() { return fieldArea_; }

    // The leader for changing.
    virtual sio_8211Leader& getLeader_() = 0;
    // Record length and base address from the directory and the field sizes.
    virtual void synchLeaderWithRecord_();

    // The byte count of the stream (seek to its end and back), or -1 when it cannot be found.
    static int64_t streamSize_(std::istream& is);

protected:
    sio_8211Record() = default;
    // Copy the directory and the field area only; the derived class copies its leader and then
    // calls set_forward_pointers_.
    sio_8211Record(const sio_8211Record& other);
    sio_8211Record& operator=(const sio_8211Record& other);

    // After a copy from `from`: the n-th entry refers to the n-th field of this record (where
    // the source entry referred to a field at all) and every entry to this record's leader.
    void set_forward_pointers_(const sio_8211Record& from);

    // Reads the field of `entry` from the absolute offset start + position into `field`. Fails
    // the stream, without allocating, when the entry leaves no room for the terminator, has a
    // negative position, or claims bytes the stream does not hold (streamSize); marks it bad
    // when the terminator is missing. `cursor` is the stream's current offset (-1 if unknown):
    // the stream is sought only when the field starts elsewhere, and `cursor` then stands
    // after the field. Returns whether the stream has not failed.
    static bool readFieldAt_(std::istream& is, int64_t start, const sio_8211DirEntry& entry,
                             sio_8211Field& field, int64_t streamSize, int64_t& cursor);

private:
    sio_8211Directory directory_;
    sio_8211FieldArea fieldArea_;
};

std::istream& operator>>(std::istream& is, sio_8211Record& record);
std::ostream& operator<<(std::ostream& os, const sio_8211Record& record);
