// What the host knows of the GeoTIFFs it has written in this process, as their writers knew
// it, so that a summary of one needs no reading back (and no GDAL): its size, georeferencing,
// tiles, overviews, no-data value, system's name, the extremes of its valid cells and what it
// says about itself, as ReadRasterFileInfo would read them (crsWkt is left empty). The last
// 64 files written are kept, by path. Thread-safe; nothing can fail.
#pragma once

#include <string>

#include "host/RasterFileInfo.h"

class ZlCogWriter;
struct ZlGridMetadata;

class ZlWrittenFiles {
public:
    // The record of the file writer has just finished (with its overview levels when
    // withOverviews), with the metadata handed to the writer and the system's display name
    // (CoorSysDisplayName; "" for none).
    static RasterFileInfo Describe(const ZlCogWriter& writer, bool withOverviews,
                                   const ZlGridMetadata& metadata, const std::string& crsName);
    // The host wrote path (UTF-8): what it knows of it.
    static void Record(const std::string& path, const RasterFileInfo& info);
    // The file at from was moved to to (a rename by the host or its caller).
    static void Moved(const std::string& from, const std::string& to);
    // What was recorded for path; false (out untouched) when nothing was.
    static bool Find(const std::string& path, RasterFileInfo& out);
};
