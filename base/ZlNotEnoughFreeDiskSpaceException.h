// The destination volume has fewer free bytes than the operation needs.
#pragma once

#include <cstdint>

#include "base/BaseException.h"

class ZlNotEnoughFreeDiskSpaceException : public BaseException {
public:
    ZlNotEnoughFreeDiskSpaceException(uint64_t freeBytes, uint64_t requiredBytes);
    uint64_t freeBytes() const noexcept { return freeBytes_; }
    uint64_t requiredBytes() const noexcept { return requiredBytes_; }
    const char* typeName() const noexcept override { return "ZlNotEnoughFreeDiskSpaceException"; }

private:
    uint64_t freeBytes_;
    uint64_t requiredBytes_;
};
