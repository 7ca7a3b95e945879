// A mosaic's member as the mosaic places it, and the failure of one it cannot place.
#pragma once

#include <cstddef>
#include <string>

#include "base/ZlReprojectionImpossibleException.h"

namespace engine {

class RawGrid;

struct MosaicMember {
    const RawGrid* cells = nullptr;  // kept alive by the caller until the mosaic is written
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    std::string crsWkt;  // its definition ("EPSG:n" or WKT2); "" for none: then no member
                         // may have one
};

// A member that cannot be brought into the mosaic's system; member() is its index, ballpark()
// whether only a ballpark datum shift, not allowed, would bring it.
class MosaicMemberError : public ZlReprojectionImpossibleException {
public:
    MosaicMemberError(size_t member, const std::string& message, bool ballpark = false)
        : ZlReprojectionImpossibleException(message), member_(member), ballpark_(ballpark) {}
    size_t member() const { return member_; }
    bool ballpark() const { return ballpark_; }
    const char* typeName() const noexcept override { return "MosaicMemberError"; }

private:
    size_t member_;
    bool ballpark_;
};

}  // namespace engine
