/*
 * Supplies the steps leader types build their reading from: fetch the block, decode the shared
 * fields, then check them with isValid(). The stream operators forward to streamExtract and
 * streamInsert, so each leader type applies its own layout.
 */
#include "iso8211/sio_8211Leader.h"

#include <istream>
#include <ostream>

#include "iso8211/sio_Utils.h"

sio_8211Leader::~sio_8211Leader() = default;

// Tests lower bounds and the identifier; the sizes are not checked against the record length.
bool sio_8211Leader::isValid() const {
    const bool knownId =
        leaderIdentifier_ == 'L' || leaderIdentifier_ == 'D' || leaderIdentifier_ == 'R';
    return recordLength_ >= 1 && knownId && baseAddrOfFieldArea_ >= 1 &&
           sizeOfFieldLengthField_ >= 1 && sizeOfFieldPosField_ >= 1 && sizeOfFieldTagField_ >= 1;
}

bool sio_8211Leader::readLeaderBytes_(std::istream& is, char (&bytes)[kLeaderLength]) {
    if (is.fail()) {
        is.clear((is.rdstate() & std::ios::badbit) | std::ios::failbit);
        return false;
    }
    is.read(bytes, kLeaderLength);
    // A short read sets eofbit as well; the clear drops it and leaves failbit, plus any badbit.
    if (is.gcount() != kLeaderLength || is.fail()) {
        is.clear((is.rdstate() & std::ios::badbit) | std::ios::failbit);
        return false;
    }
    return true;
}

// Overwrites the fields without judging them, so callers check isValid() afterwards. Bytes 5, 7 to
// 11, 17 to 19 and 22 are ignored.
void sio_8211Leader::takeBaseFields_(const char (&bytes)[kLeaderLength]) {
    recordLength_ = sio_Utils::getLong(bytes, 0, 5);
    leaderIdentifier_ = bytes[6];
    baseAddrOfFieldArea_ = sio_Utils::getLong(bytes, 12, 5);
    sizeOfFieldLengthField_ = sio_Utils::getLong(bytes, 20, 1);
    sizeOfFieldPosField_ = sio_Utils::getLong(bytes, 21, 1);
    sizeOfFieldTagField_ = sio_Utils::getLong(bytes, 23, 1);
}

std::istream& operator>>(std::istream& is, sio_8211Leader& leader) {
    return leader.streamExtract(is);
}

std::ostream& operator<<(std::ostream& os, const sio_8211Leader& leader) {
    return leader.streamInsert(os);
}
