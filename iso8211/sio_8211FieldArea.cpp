/*
 * Streams a field area through the fields' own inserter, which adds no terminators.
 */
#include "iso8211/sio_8211FieldArea.h"

#include <ostream>

std::ostream& operator<<(std::ostream& os, const sio_8211FieldArea& area) {
    for (const sio_8211Field& field : area)
        os << field;
    return os;
}
