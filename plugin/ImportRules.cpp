#include "plugin/ImportRules.h"

#include <limits>

namespace ImportRules {

uint64_t RequiredLength(uint64_t forecast) {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    const double scaled = static_cast<double>(forecast) * 1.6666666666666667;
    // 2^64 as a double: anything at or above it does not fit the result.
    if (!(scaled < 18446744073709551616.0)) return kMax;
    const uint64_t length = static_cast<uint64_t>(scaled);
    return length > kMax - 1024 ? kMax : length + 1024;
}

}  // namespace ImportRules
