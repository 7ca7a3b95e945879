// What the host knows of the GeoTIFFs it has written in this process, as their writers knew
// it, so that a summary of one needs no reading back (and no GDAL): its size, georeferencing,
// tiles, overviews, no-data value, system's name, the extremes of its valid cells and what it
// says about itself, as engine::ReadRasterFileInfo would read them (crsWkt is left empty). The last
// 64 files written are kept, by path. Thread-safe; nothing can fail.
#pragma once

#include <string>

#include "engine/services/RasterFileInfo.h"

namespace engine {

class CogWriter;
struct GridMetadata;

class WrittenFiles {
public:
    // The host's writer has just finished path (UTF-8; with its overview levels when
    // withOverviews), with the metadata handed to it and the horizontal system's display name
    // (CoorSysDisplayName; "" for none), joined by the metadata's vertical one. A vertical
    // system the host cannot name itself leaves the file unrecorded (it is read back).
    static void Record(const std::string& path, const CogWriter& writer, bool withOverviews,
                       const GridMetadata& metadata, const std::string& crsName);
    // What the host knows of path.
    static void Record(const std::string& path, const RasterFileInfo& info);
    // The file at from was moved to to (a rename by the host or its caller).
    static void Moved(const std::string& from, const std::string& to);
    // What was recorded for path; false (out untouched) when nothing was.
    static bool Find(const std::string& path, RasterFileInfo& out);
};

}  // namespace engine
