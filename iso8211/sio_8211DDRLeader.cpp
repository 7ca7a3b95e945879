/*
 * Checks, reads and writes the leader of a descriptive record. Reading fills the members from one
 * fixed-size block and validates afterwards; writing emits the same columns in the same order, so
 * a change to one side must be matched in the other.
 */
#include "iso8211/sio_8211DDRLeader.h"

#include <iomanip>
#include <istream>
#include <ostream>

#include "iso8211/sio_Utils.h"

sio_8211DDRLeader::sio_8211DDRLeader() {
    setLeaderIdentifier('L');
}

sio_8211DDRLeader::~sio_8211DDRLeader() = default;

bool sio_8211DDRLeader::isValid() const {
    if (!sio_8211Leader::isValid()) return false;
    const char level = interchangeLevel_;
    if (level != '1' && level != '2' && level != '3') return false;
    const char ext = inlineCodeExtensionIndicator_;
    if (ext != ' ' && ext != 'E' && ext != 'h' && ext != 'H') return false;
    if (versionNumber_ != ' ' && versionNumber_ != '1') return false;
    // The length must suit the level: 6 passes with level '2' or '3' but fails with '1', where
    // just 0 and 3 pass.
    switch (fieldControlLength_) {
        case 0:
        case 3:
            return level == '1';
        case 6:
        case 9:
            return level == '2' || level == '3';
        default:
            return false;
    }
}

std::istream& sio_8211DDRLeader::streamExtract(std::istream& is) {
    char bytes[kLeaderLength];
    if (!readLeaderBytes_(is, bytes)) return is;
    takeBaseFields_(bytes);
    interchangeLevel_ = bytes[5];
    inlineCodeExtensionIndicator_ = bytes[7];
    versionNumber_ = bytes[8];
    applicationIndicator_ = bytes[9];
    fieldControlLength_ = sio_Utils::getLong(bytes, 10, 2);
    // The check runs on the members, so a rejected leader has already replaced the old values; the
    // stream state is what tells the caller.
    if (!isValid()) is.setstate(std::ios::badbit);
    return is;
}

std::ostream& sio_8211DDRLeader::streamInsert(std::ostream& os) const {
    // The columns add up to 24 characters, with the level at offset 5 and the field control length
    // at offset 10, where reading expects them. Padding uses the stream's fill character, so the
    // caller must set it to '0' first: a record length of 123 is then written as 00123.
    os << std::setw(5) << getRecordLength() << interchangeLevel_ << getLeaderIdentifier()
       << inlineCodeExtensionIndicator_ << versionNumber_ << applicationIndicator_ << std::setw(2)
       << fieldControlLength_ << std::setw(5) << getBaseAddrOfFieldArea() << "   " << std::setw(1)
       << getSizeOfFieldLengthField() << std::setw(1) << getSizeOfFieldPosField() << '0'
       << std::setw(1) << getSizeOfFieldTagField();
    return os;
}
