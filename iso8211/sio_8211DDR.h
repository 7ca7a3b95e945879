// sio_8211DDR: the data descriptive record, the first record of a module. Its directory
// lists one entry per field tag; its fields are the raw field descriptions.
#pragma once

#include "iso8211/sio_8211DDRLeader.h"
#include "iso8211/sio_8211Record.h"

class sio_8211DDR : public sio_8211Record {
public:
    sio_8211DDR();
    sio_8211DDR(const sio_8211DDR& other);
    sio_8211DDR& operator=(const sio_8211DDR& other);
    ~sio_8211DDR() override;

    const sio_8211Leader& getLeader() const override { return leader_; }
    sio_8211Leader& getLeader_() override { return leader_; }
    const sio_8211DDRLeader& getDDRLeader() const { return leader_; }

    // Reads leader and directory, then every field from base address + position. Offsets
    // count from the start of the stream, so the record must be the stream's first. After
    // success the stream stands after the field of the last directory entry.
    std::istream& streamExtract(std::istream& is) override;

private:
    // Mutable: writing a record brings its leader up to date.
    mutable sio_8211DDRLeader leader_;
};
