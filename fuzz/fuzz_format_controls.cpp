// libFuzzer harness: the input is a selector byte and the format controls of one field
// description, turned into a field format.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BuildFieldFormat(data, size);
    return 0;
}
