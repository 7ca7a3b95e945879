/*
 * Keeps the resampling names in one table ordered like the enumeration, so that a method's number
 * is its index and a lookup by text gives the number back.
 */
#include "engine/ImportOptions.h"

namespace engine {

const std::vector<std::string>& ResamplingNames() {
    static const std::vector<std::string> names = {"nearest",     "bilinear", "cubic",
                                                   "cubicspline", "lanczos",  "average"};
    return names;
}

const std::string& ResamplingName(Resampling method) {
    // at() throws std::out_of_range for a number beyond the table.
    return ResamplingNames().at(static_cast<size_t>(method));
}

bool ResamplingOf(const std::string& name, Resampling& out) {
    const std::vector<std::string>& names = ResamplingNames();
    for (size_t i = 0; i < names.size(); ++i) {
        if (name == names[i]) {
            out = static_cast<Resampling>(i);
            return true;
        }
    }
    return false;
}

}  // namespace engine
