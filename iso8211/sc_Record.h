// sc_Record: one decoded data record: an ordered list of sc_Field.
#pragma once

#include <iosfwd>

#include "iso8211/T_scList.h"
#include "iso8211/sc_Field.h"

class sc_Record : public T_scList<sc_Field> {};

// Every field followed by "\n".
std::ostream& operator<<(std::ostream& out, const sc_Record& record);
