/*
 * Words both amounts and any shortfall into the message, and keeps the raw numbers for callers.
 */
#include "base/ZlNotEnoughFreeDiskSpaceException.h"

#include <string>

namespace {

std::string describe(uint64_t freeBytes, uint64_t requiredBytes) {
    std::string text = "Not enough free disk space: " + std::to_string(requiredBytes) +
                       " bytes required, " + std::to_string(freeBytes) + " bytes free";
    // Without this test the unsigned subtraction would wrap when more is free than required; 100
    // free and 150 required ask for 50 more bytes.
    if (requiredBytes > freeBytes) {
        text += " (free at least " + std::to_string(requiredBytes - freeBytes) + " more bytes)";
    }
    return text;
}

}  // namespace

ZlNotEnoughFreeDiskSpaceException::ZlNotEnoughFreeDiskSpaceException(uint64_t freeBytes,
                                                                     uint64_t requiredBytes)
    : BaseException(describe(freeBytes, requiredBytes)),
      freeBytes_(freeBytes),
      requiredBytes_(requiredBytes) {}
