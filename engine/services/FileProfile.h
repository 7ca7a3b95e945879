// The one profile of the files the engine writes, whoever writes them (the host's store, the
// reprojection, the mosaic): a cloud-optimised GeoTIFF of one Float32 band, tiled, compressed as
// the encoding options ask (DEFLATE with the floating-point predictor), the options' no-data
// value, with an overview pyramid (AVERAGE) on grids wider or taller than 400 cells; and the
// GeoKeys and GDAL_METADATA text as GDAL writes them. Pure values but FileEncoding, which loads
// the GDAL half for a system the engine does not know (GdalHalf::get()).
#pragma once

#include <cstdint>

#include "engine/ImportOptions.h"
#include "engine/cog/CogWriter.h"

namespace engine {

class CogEncoding;

// The writer's profile of a width x height grid placed by geoTransform (GDAL's order):
// tiles of encoding.blockSize (rounded up to a multiple of 16, capped at the grid's size), the
// compression and level, the no-data value, and its overview levels computed when it carries a
// pyramid (CarriesPyramid).
CogProfile FileProfile(uint32_t width, uint32_t height, const double geoTransform[6],
                       const ImportOptions::Encoding& encoding);

// The most bytes a file of the profile for a width x height grid takes, overviews left out:
// the full tiles of the default block size (their cells uncompressed), the tile offset and byte
// count arrays (8-byte entries once the data passes 4 GiB, as in BigTIFF) and 16 KiB for the
// header, directory and keys; a size of 0 gives the 16 KiB alone.
uint64_t FileSizeForecast(uint32_t width, uint32_t height);

// Whether a grid of that size carries an overview pyramid: only grids wider or taller than 400
// cells.
bool CarriesPyramid(uint32_t width, uint32_t height);

// The writers' encoding: the GDAL_METADATA text (MetadataXml), and the GeoKeys of a system given
// as its definition ("EPSG:n" or WKT2; "" for none) with its vertical system's EPSG code (0 for
// none; the compound of the two otherwise), the engine's own for the systems it knows
// (KnownGeoKeys) and the GDAL half's for any other. One for the process, safe on any thread.
const CogEncoding& FileEncoding();

}  // namespace engine
