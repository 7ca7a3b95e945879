// sio_8211DR: a data record. In reuse mode (leader identifier 'R') one record's leader and
// directory serve every record after it: those records are read and written as bare field
// areas laid out like the first.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "iso8211/sio_8211DRLeader.h"
#include "iso8211/sio_8211Record.h"

class sio_Buffer;

class sio_8211DR : public sio_8211Record {
public:
    sio_8211DR();
    // Takes the leader's shared fields and a copy of the directory, and reuses them: the record
    // reads and writes only field areas.
    sio_8211DR(const sio_8211DRLeader& leader, const sio_8211Directory& directory);
    sio_8211DR(const sio_8211DR& other);
    sio_8211DR& operator=(const sio_8211DR& other);
    ~sio_8211DR() override;

    const sio_8211Leader& getLeader() const override { return leader_; }
    sio_8211Leader& getLeader_() override { return leader_; }

    // Sets the reuse flag; switching it on also sets the leader identifier to 'R'.
    void reuseLeaderAndDirectory(bool reuse);
    void wroteDroppedLeaderAndDir(bool wrote) { wroteDroppedLeaderAndDir_ = wrote; }
    bool isReusingLeaderAndDirectory() const { return reuseLeaderAndDirectory_; }

    // Extends the last field by one repetition: its terminator becomes a unit terminator
    // (is_variable) or is dropped, then the buffer's bytes are appended. A record without
    // fields is left as it is.
    bool addRepeatingField(const sio_Buffer& buffer, bool is_variable);

    // Reads leader and directory (unless reusing), then every field from the end of the
    // directory (or, reusing, from the start of the record) + its position.
    std::istream& streamExtract(std::istream& is) override;
    // Writes leader and directory unless the record reuses them and they were written already,
    // then the field area.
    std::ostream& streamInsert(std::ostream& os) const override;

    // streamExtract for callers that know the stream's size and current offset (`here`, or
    // -1 to ask the stream). On success `end` is the offset just after the last field read.
    // The field area's fields and their byte vectors are reused from the record before.
    std::istream& read_(std::istream& is, int64_t streamSize, int64_t here, int64_t& end);

private:
    // Mutable: writing a record brings its leader up to date.
    mutable sio_8211DRLeader leader_;
    bool reuseLeaderAndDirectory_ = false;
    bool wroteDroppedLeaderAndDir_ = false;
};
