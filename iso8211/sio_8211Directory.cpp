#include "iso8211/sio_8211Directory.h"

#include <istream>
#include <ostream>

#include "iso8211/sio_8211Field.h"
#include "iso8211/sio_8211Leader.h"

std::istream& operator>>(std::istream& is, sio_8211Directory& directory) {
    directory.clear();
    if (!directory.getLeader()) {
        is.clear((is.rdstate() & std::ios::badbit) | std::ios::failbit);
        return is;
    }
    // Every entry takes at least three bytes and a read past the end fails, so the loop ends
    // at the terminator or at the end of the stream.
    while (!is.fail() &&
           is.peek() != std::char_traits<char>::to_int_type(sio_8211FieldTerminator)) {
        directory.push_back(sio_8211DirEntry(*directory.getLeader()));
        is >> directory.back();
    }
    if (!is.fail()) is.get();
    return is;
}

std::ostream& operator<<(std::ostream& os, const sio_8211Directory& directory) {
    for (const sio_8211DirEntry& entry : directory)
        os << entry;
    os.put(sio_8211FieldTerminator);
    return os;
}
