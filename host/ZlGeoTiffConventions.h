// What GDAL's GeoTIFF writer records beside the cells, computed by the host itself so that a
// plain import needs no GDAL: the GDAL_METADATA text and the GeoKeys of the known systems
// (ZlKnownSystems); the GeoKeys of any other system come from the GDAL half. The bytes equal
// GDAL's own (the tests hold them against GDAL's writer). Nothing here fails but the loading
// of the GDAL half for a system the host does not know (ZlGdalServices::get()).
#pragma once

#include <string>

#include "host/cog/ZlCogEncoding.h"

namespace zl_geotiff {

// Text as an XML element or attribute value, as GDAL escapes it (CPLES_XML): &, <, > and " as
// entities; control characters below 0x20 other than tab, line feed and carriage return,
// which XML cannot carry, are dropped; everything else (UTF-8 included) is kept as it is.
std::string xmlEscaped(const std::string& text);

// The GDAL_METADATA tag text that GDAL's GeoTIFF writer records for these dataset items and,
// for band 1, these items, unit type and description (each left out when empty), in GDAL's
// order (each list sorted by name, ignoring case, the last value of a name winning) and
// escaping (a value escaped twice, as GDAL writes it and undoes it on reading); "" when there
// is nothing to record. Every item goes into the XML, TIFFTAG_* ones too.
std::string metadataXml(const ZlMetadataItems& datasetItems, const ZlMetadataItems& bandItems,
                        const std::string& unitType, const std::string& description);

// The host's COG encoding: metadataXml, and the GeoKeys of a system given as its definition
// ("EPSG:n" or WKT2; "" for none) with its vertical system's EPSG code (0 for none; the
// compound of the two otherwise), computed here when the host knows both and by the GDAL half
// for any other. One for the process, safe on
// any thread.
const ZlCogEncoding& cogEncoding();

}  // namespace zl_geotiff
