// libFuzzer harness: the input replaces one module of a private copy of the real transfer cut
// to its first rows (byte 0 chooses which), whose header and whole grid are then read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "fuzz/FuzzTargets.h"

namespace {

// Made once at start-up; the destructor at exit removes the copy.
std::unique_ptr<fuzz::TransferCopy> transfer;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    try {
        transfer = std::make_unique<fuzz::TransferCopy>(fuzz::RealTransferDir());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_transfer_reader: %s (set SDTS_REAL_DATA_DIR)\n", e.what());
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadTransfer(*transfer, data, size);
    return 0;
}
