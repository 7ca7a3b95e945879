/*
 * Turns a grid's size, placement and encoding options into the settings a CogWriter works from,
 * and supplies the encoder for its keys and metadata text. FileProfile and FileSizeForecast share
 * the Tiling rule, but the forecast passes 0 as block size, not the caller's option. The one
 * shared object is an encoder without fields.
 */
#include "engine/services/FileProfile.h"

#include <algorithm>

#include "engine/cog/CogEncoding.h"
#include "engine/cog/Tiling.h"
#include "engine/crs/GeoTiffConventions.h"
#include "engine/crs/KnownSystems.h"
#include "engine/services/GdalHalf.h"

namespace engine {

namespace {

// Grids wider or taller than this carry an overview pyramid (the threshold the import applies
// to the grids it keeps in their own system).
constexpr uint32_t kPyramidThreshold = 400;

class Encoding : public CogEncoding {
public:
    bool geoKeys(const std::string& definition, int verticalCode, GeoKeys& out) const override {
        // No system records no keys, with or without a vertical one.
        if (definition.empty()) return KnownGeoKeys(0, 0, out);
        const int code = RegistryCode(definition);
        // A registry code alone is not enough: when KnownGeoKeys refuses the pair of codes, the
        // GDAL half answers instead, loaded if need be.
        if (code != 0 && KnownGeoKeys(code, verticalCode, out)) return true;
        return GdalHalf::get().cogEncoding().geoKeys(definition, verticalCode, out);
    }
    std::string metadataXml(const MetadataItems& datasetItems, const MetadataItems& bandItems,
                            const std::string& unitType,
                            const std::string& description) const override {
        return MetadataXml(datasetItems, bandItems, unitType, description);
    }
};

}  // namespace

CogProfile FileProfile(uint32_t width, uint32_t height, const double geoTransform[6],
                       const ImportOptions::Encoding& encoding) {
    CogProfile profile;
    profile.width = width;
    profile.height = height;
    profile.tileWidth = Tiling::tileSize(encoding.blockSize, width);
    profile.tileHeight = Tiling::tileSize(encoding.blockSize, height);
    std::copy(geoTransform, geoTransform + 6, profile.geoTransform);
    profile.hasNoData = true;
    profile.noData = encoding.noData;
    profile.computeOverviews = CarriesPyramid(width, height);
    profile.compression = encoding.compression;
    profile.level = encoding.level;
    return profile;
}

uint64_t FileSizeForecast(uint32_t width, uint32_t height) {
    constexpr uint64_t kHeaderAllowance = 16 * 1024;
    constexpr uint64_t kClassicTiffLimit = uint64_t{4} << 30;
    // Returning here keeps an empty side out of the divisions below.
    if (width < 1 || height < 1) return kHeaderAllowance;
    const uint64_t tileW = Tiling::tileSize(0, width);
    const uint64_t tileH = Tiling::tileSize(0, height);
    // Rounds up, since edge tiles count whole: with 512-cell tiles, 1000 cells need (1000 + 511) /
    // 512 = 2. Widening first keeps the sums from wrapping at 32 bits.
    const uint64_t tiles =
        ((uint64_t{width} + tileW - 1) / tileW) * ((uint64_t{height} + tileH - 1) / tileH);
    const uint64_t data = tiles * tileW * tileH * sizeof(float);
    // A 32768 x 32768 grid at 4 bytes a cell already reaches 4 GiB, so its entries take 8 bytes;
    // each tile has two, offset and byte count.
    const uint64_t entry = data >= kClassicTiffLimit ? 8 : 4;
    return data + tiles * 2 * entry + kHeaderAllowance;
}

bool CarriesPyramid(uint32_t width, uint32_t height) {
    return width > kPyramidThreshold || height > kPyramidThreshold;
}

const CogEncoding& FileEncoding() {
    static const Encoding encoding;
    return encoding;
}

}  // namespace engine
