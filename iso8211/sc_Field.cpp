/*
 * Prints a field as one heading line followed by its subfields in order.
 */
#include "iso8211/sc_Field.h"

#include <ostream>

std::ostream& operator<<(std::ostream& out, const sc_Field& field) {
    out << field.getMnemonic() << " : " << field.getName() << "\n";
    for (const sc_Subfield& sf : field)
        out << sf << "\n";
    return out;
}
