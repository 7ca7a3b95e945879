// The one summary line printed after an import, from what the host's writer knew of the
// GeoTIFF it wrote in this process (engine::WrittenFiles), else from the file read back (what it
// records about itself; no cell is read again).
#pragma once

#include <string>

// "demo.tif (DEMO QUADRANGLE): 420 x 470 cells of 30 x 30, NAD83 / UTM zone 13N (EPSG:26913),
// elevation 1520 to 2291 m": the file's title when it has one, and the unit it records.
// The line names the file as shownAs (its path when empty); the file alone when it cannot be
// read back.
std::string ImportSummary(const std::string& path, const std::string& shownAs = {});
