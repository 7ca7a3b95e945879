// sc_Field: one decoded field repetition: an ordered list of sc_Subfield plus the field's
// name and mnemonic.
#pragma once

#include <iosfwd>
#include <string>

#include "iso8211/T_scList.h"
#include "iso8211/sc_Subfield.h"

class sc_Field : public T_scList<sc_Subfield> {
public:
    sc_Field() = default;
    sc_Field(const std::string& name, const std::string& mnemonic)
        : name_(name), mnemonic_(mnemonic) {}

    const std::string& getName() const { return name_; }
    const std::string& getMnemonic() const { return mnemonic_; }

    // Store the string in place and return the stored string.
    const std::string& setName(const std::string& name) {
        name_.assign(name);
        return name_;
    }
    const std::string& setMnemonic(const std::string& mnemonic) {
        mnemonic_.assign(mnemonic);
        return mnemonic_;
    }

private:
    std::string name_;
    std::string mnemonic_;
};

// "<mnemonic> : <name>\n" then every subfield followed by "\n".
std::ostream& operator<<(std::ostream& out, const sc_Field& field);
