// The one summary line printed after an import, from the GeoTIFF read back.
#pragma once

#include <string>

// "demo.tif: 420 x 470 cells of 30 x 30, NAD83 / UTM zone 13N, elevation 1520 to 2291
// METERS"; unit is the transfer's elevation unit ("" leaves it out). Names the file alone
// when it cannot be read back.
std::string ImportSummary(const std::string& path, const std::string& unit);
