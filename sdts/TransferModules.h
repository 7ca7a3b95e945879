// The modules of a transfer that the import reads, by their four-letter names: the six the
// raster header takes its values from, in the order it reads them, then the cell module; and
// the one it reads besides when present, for what the transfer says about itself (its title
// and dates; the metadata's other texts come from XREF, DDSH and DDOM). A module file is
// path-and-base + name + ".DDF".
#pragma once

#include <array>
#include <string_view>

namespace sdts {

inline constexpr std::string_view kCellModule = "CEL0";

inline constexpr std::array<std::string_view, 7> kImportedModules = {
    "LDEF", "SPDM", "IREF", "XREF", "DDOM", "DDSH", kCellModule};

inline constexpr std::array<std::string_view, 1> kDescriptiveModules = {"IDEN"};

}  // namespace sdts
