// libFuzzer harness: the input is one ISO 8211 module, read and decoded record by record.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadModule(data, size);
    return 0;
}
