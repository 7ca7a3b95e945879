/*
 * Looks a subfield up by comparing mnemonics one by one in the member `field`, and reports a miss
 * as a ModuleError naming both.
 */
#include "sdts/my_sc_Field.h"

#include "iso8211/sio_Exception.h"
#include "sdts/ModuleError.h"

sc_Subfield my_sc_Field::findSFByMnemonic(const std::string& mnemonic) const {
    for (const sc_Subfield& subfield : field) {
        if (subfield.getMnemonic() == mnemonic) return subfield;
    }
    throw sdts::ModuleError(sio_Exception::not_found, "Subfield " + mnemonic + " not found",
                            "a field " + field.getMnemonic() + " has no subfield " + mnemonic, "");
}
