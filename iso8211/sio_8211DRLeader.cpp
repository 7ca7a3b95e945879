/*
 * Reads a data record leader as one fixed block, decoded and then checked, and writes it back as
 * text in the same columns.
 */
#include "iso8211/sio_8211DRLeader.h"

#include <iomanip>
#include <istream>
#include <ostream>

sio_8211DRLeader::sio_8211DRLeader() {
    setLeaderIdentifier('D');
}

sio_8211DRLeader::~sio_8211DRLeader() = default;

std::istream& sio_8211DRLeader::streamExtract(std::istream& is) {
    char bytes[kLeaderLength];
    if (!readLeaderBytes_(is, bytes)) return is;
    takeBaseFields_(bytes);
    if (!isValid()) is.setstate(std::ios::badbit);
    return is;
}

std::ostream& sio_8211DRLeader::streamInsert(std::ostream& os) const {
    // With values that fit their widths, the base address starts at column 12 and the sizes land
    // on 20, 21 and 23, where takeBaseFields_ looks.
    os << std::setw(5) << getRecordLength() << ' ' << getLeaderIdentifier() << " 1   "
       << std::setw(5) << getBaseAddrOfFieldArea() << "   " << std::setw(1)
       << getSizeOfFieldLengthField() << std::setw(1) << getSizeOfFieldPosField() << '0'
       << std::setw(1) << getSizeOfFieldTagField();
    return os;
}
