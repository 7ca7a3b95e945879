// The modules of a transfer that the import reads, by their four-letter names: the six the
// raster header takes its values from, in the order it reads them, then the cell module; and
// those it reads besides when present, for what the transfer says about itself (its title
// and dates, and its data-quality report: lineage, positional and attribute accuracy,
// logical consistency, completeness; the metadata's other texts come from XREF, DDSH and
// DDOM). A module file is path-and-base + name + ".DDF".
#pragma once

#include <array>
#include <string_view>

namespace sdts {

inline constexpr std::string_view kCellModule = "CEL0";

inline constexpr std::array<std::string_view, 7> kImportedModules = {
    "LDEF", "SPDM", "IREF", "XREF", "DDOM", "DDSH", kCellModule};

inline constexpr std::array<std::string_view, 6> kDescriptiveModules = {"IDEN", "DQHL", "DQPA",
                                                                        "DQAA", "DQLC", "DQCG"};

}  // namespace sdts
