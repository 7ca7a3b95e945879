/*
 * Prints a record's fields in order, a blank line after each.
 */
#include "iso8211/sc_Record.h"

#include <ostream>

std::ostream& operator<<(std::ostream& out, const sc_Record& record) {
    for (const sc_Field& f : record)
        out << f << "\n";
    return out;
}
