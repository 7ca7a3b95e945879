// Inside the COG engine: the bytes of a cloud-optimised GeoTIFF that come before its tile data, as
// GDAL's COG driver lays them out: the TIFF header, the "ghost area" of structural metadata
// (IFDS_BEFORE_DATA, ROW_MAJOR blocks, each led by its size and trailed by its last 4 bytes
// repeated), the directory of the full-resolution image and those of its overviews in
// decreasing size, their tag values, then the tile offset and byte count arrays. The tile data
// follows: smallest overview first, full resolution last, each level's tiles row by row.
// Classic TIFF while every offset fits 32 bits, BigTIFF otherwise. Pure computation on the
// sizes given; nothing can fail but allocation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class CogLayout {
public:
    struct Level {
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint64_t> tileSizes;  // compressed bytes of each tile, row by row
    };
    // Tags of the full-resolution image besides the image structure. Empty ones are left out.
    struct GeoTags {
        std::vector<double> pixelScale;      // ModelPixelScale (33550)
        std::vector<double> tiepoint;        // ModelTiepoint (33922)
        std::vector<double> transformation;  // ModelTransformation (34264)
        std::vector<uint16_t> keyDirectory;  // GeoKeyDirectory (34735)
        std::vector<double> keyDoubles;      // GeoDoubleParams (34736)
        std::string keyAscii;                // GeoAsciiParams (34737), without its NUL
        std::string gdalMetadata;            // GDAL_METADATA (42112) XML, without its NUL
        std::string noData;                  // GDAL_NODATA (42113), without its NUL
    };
    enum class Format { Automatic, Classic, Big };

    // levels: the full resolution first, then the overviews in decreasing size, all tiled
    // tileWidth x tileHeight. Automatic takes BigTIFF only when the file would pass 4 GiB.
    CogLayout(uint32_t tileWidth, uint32_t tileHeight, const std::vector<Level>& levels,
              const GeoTags& tags, Format format = Format::Automatic);

    bool bigTiff() const { return big_; }
    // Everything before the first tile's leader.
    const std::vector<uint8_t>& head() const { return head_; }
    // Size of the whole file: head, then every tile with its leader and trailer.
    uint64_t fileSize() const { return fileSize_; }
    // The order in which the tiles follow the head: (level, tile) pairs.
    static std::vector<std::pair<uint32_t, uint32_t>> tileOrder(const std::vector<Level>& levels);

    // True when a file of this many bytes needs BigTIFF's 64-bit offsets.
    static bool needsBigTiff(uint64_t classicFileSize) { return classicFileSize > 0xFFFFFFFFull; }
    // The structural metadata GDAL's COG driver writes after the TIFF header.
    static std::string ghostArea();

private:
    std::vector<uint8_t> build_(bool big, uint32_t tileWidth, uint32_t tileHeight,
                                const std::vector<Level>& levels, const GeoTags& tags,
                                uint64_t& fileSize) const;

    bool big_ = false;
    std::vector<uint8_t> head_;
    uint64_t fileSize_ = 0;
};

}  // namespace engine
