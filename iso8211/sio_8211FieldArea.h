// sio_8211FieldArea: the fields of one record, in order. A linked list, so that directory
// entries can keep referring to a field while more fields are appended.
#pragma once

#include <iosfwd>
#include <list>

#include "iso8211/sio_8211Field.h"

class sio_8211FieldArea : public std::list<sio_8211Field> {
public:
    using std::list<sio_8211Field>::list;
    sio_8211FieldArea() = default;
    sio_8211FieldArea(const sio_8211FieldArea&) = default;
    sio_8211FieldArea& operator=(const sio_8211FieldArea&) = default;
};

// Writes every field in order, with nothing between them.
std::ostream& operator<<(std::ostream& os, const sio_8211FieldArea& area);
