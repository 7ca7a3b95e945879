// What GDAL's GeoTIFF writer records beside the cells as text, computed by the engine itself so
// that a plain import needs no GDAL: the GDAL_METADATA text (the GeoKeys of the known systems
// are KnownSystems'; FileEncoding puts the two together). The bytes equal GDAL's own (the tests
// hold them against GDAL's writer). Pure functions; nothing can fail.
#pragma once

#include <string>

#include "engine/cog/CogEncoding.h"

namespace engine {

// Text as an XML element or attribute value, as GDAL escapes it (CPLES_XML): &, <, > and " as
// entities; control characters below 0x20 other than tab, line feed and carriage return,
// which XML cannot carry, are dropped; everything else (UTF-8 included) is kept as it is.
std::string XmlEscaped(const std::string& text);

// The GDAL_METADATA tag text that GDAL's GeoTIFF writer records for these dataset items and,
// for band 1, these items, unit type and description (each left out when empty), in GDAL's
// order (each list sorted by name, ignoring case, the last value of a name winning) and
// escaping (a value escaped twice, as GDAL writes it and undoes it on reading); "" when there
// is nothing to record. Every item goes into the XML, TIFFTAG_* ones too.
std::string MetadataXml(const MetadataItems& datasetItems, const MetadataItems& bandItems,
                        const std::string& unitType, const std::string& description);

}  // namespace engine
