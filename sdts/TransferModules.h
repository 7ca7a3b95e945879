// The modules of a transfer that the import reads, by their four-letter names: the six the
// raster header takes its values from, in the order it reads them, then the cell module.
// A module file is path-and-base + name + ".DDF".
#pragma once

#include <array>
#include <string_view>

namespace sdts {

inline constexpr std::string_view kCellModule = "CEL0";

inline constexpr std::array<std::string_view, 7> kImportedModules = {
    "LDEF", "SPDM", "IREF", "XREF", "DDOM", "DDSH", kCellModule};

}  // namespace sdts
