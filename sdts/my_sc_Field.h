// my_sc_Field: an sc_Field that searches another field, its member, by subfield mnemonic.
// The inherited part stays empty; the caller assigns the field to search to `field` before
// each search.
#pragma once

#include <string>

#include "iso8211/sc_Field.h"
#include "iso8211/sc_Subfield.h"

class my_sc_Field : public sc_Field {
public:
    // A copy of the first subfield of `field` whose mnemonic is `mnemonic`; throws
    // sio_Exception not_found "Subfield <mnemonic> not found" when there is none.
    sc_Subfield findSFByMnemonic(const std::string& mnemonic) const;

    sc_Field field;
};
