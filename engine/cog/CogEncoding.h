// The two parts of a cloud-optimised GeoTIFF that follow GDAL's conventions rather than TIFF's,
// encoded by whoever knows those conventions and handed to the engine as values: the GeoKeys
// of a coordinate system, and the text of the GDAL_METADATA tag. The engine writes them as
// given and needs nothing else of GDAL; the host's GDAL adapters give the encoding its
// writers use (engine::gdalCogEncoding()).
//
// An encoding is shared by every writer of the process, so it must answer from any thread at
// once, and outlive the writers it is given to. Its answers must depend on their arguments
// alone: the engine's bytes depend only on the rows and settings. Failures: geoKeys answers
// false for a system it cannot read (the writer then throws); nothing else fails, and an
// encoding writes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// The three GeoKey tags of a coordinate system: GeoKeyDirectory, GeoDoubleParams and
// GeoAsciiParams (the last without its NUL). An empty one is left out of the file.
struct GeoKeys {
    std::vector<uint16_t> directory;
    std::vector<double> doubles;
    std::string ascii;
};

// Metadata items: name and value, in the order given.
using MetadataItems = std::vector<std::pair<std::string, std::string>>;

class CogEncoding {
public:
    virtual ~CogEncoding() = default;

    // Fills out with the GeoKeys of the system given as WKT ("" for none: what a file without
    // a system records) and, with a verticalCode other than 0, of its compound with that EPSG
    // vertical system (the heights'; ignored without a horizontal system); false when the text
    // cannot be read or the two cannot be joined.
    virtual bool geoKeys(const std::string& wkt, int verticalCode, GeoKeys& out) const = 0;

    // The GDAL_METADATA text for these dataset items and, for band 1, these items, unit type
    // and description (each left out when empty); "" when there is nothing to record.
    virtual std::string metadataXml(const MetadataItems& datasetItems,
                                    const MetadataItems& bandItems, const std::string& unitType,
                                    const std::string& description) const = 0;
};

}  // namespace engine
