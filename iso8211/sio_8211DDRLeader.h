// sio_8211DDRLeader: the leader of a data descriptive record. Adds the interchange level,
// the extension and version indicators and the field control length to the shared fields.
#pragma once

#include "iso8211/sio_8211Leader.h"

class sio_8211DDRLeader : public sio_8211Leader {
public:
    sio_8211DDRLeader();
    sio_8211DDRLeader(const sio_8211DDRLeader&) = default;
    sio_8211DDRLeader& operator=(const sio_8211DDRLeader&) = default;
    ~sio_8211DDRLeader() override;

    // The shared rules, a known interchange level, extension indicator and version, and a
    // field control length that fits the level (0 or 3 for level 1, 6 or 9 for levels 2, 3).
    bool isValid() const override;
    std::istream& streamExtract(std::istream& is) override;
    std::ostream& streamInsert(std::ostream& os) const override;

    int32_t getFieldControlLength() const { return fieldControlLength_; }

private:
    char interchangeLevel_ = '2';
    char inlineCodeExtensionIndicator_ = ' ';
    char versionNumber_ = '1';
    char applicationIndicator_ = ' ';
    int32_t fieldControlLength_ = 6;
};
