// What a user chooses for an import, a batch or a mosaic, as one value: made once from the
// program's command line (tools/commands/Options.cpp, which the QGIS plugin's algorithms reach
// through the same arguments), handed down whole to the import object, the reprojection, the
// writers, the batch and the mosaic, and read there. Every default is written here, once, in
// the member initialisers; a value here is a resolved choice, never a text to parse again.
// Plain values; nothing can fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/SystemRecord.h"

namespace engine {

// How cells are resampled where a grid is warped: GDAL's methods of these names.
enum class Resampling { Nearest, Bilinear, Cubic, CubicSpline, Lanczos, Average };

// The names of the methods as a user gives them ("nearest", "bilinear", "cubic",
// "cubicspline", "lanczos", "average"), in the order of Resampling; a method's name; the
// method of a name (false, out untouched, for any other text).
const std::vector<std::string>& ResamplingNames();
const std::string& ResamplingName(Resampling method);
bool ResamplingOf(const std::string& name, Resampling& out);

// How the tiles of the files written are compressed.
enum class Compression { Deflate };

struct ImportOptions {
    // The grid the output lies on.
    struct TargetGrid {
        // The coordinate system (ReadTargetSystem); empty keeps the transfer's (a mosaic's: the
        // one holding the most cells).
        TargetSystem system;
        // The cell size in the system's units, x and y; 0 leaves it to the warper (a mosaic:
        // the finest of its members).
        double resolutionX = 0.0;
        double resolutionY = 0.0;

        bool reprojects() const { return !system.empty(); }
        bool hasResolution() const { return resolutionX > 0.0 && resolutionY > 0.0; }
    };

    // How a grid is carried into another system.
    struct Warp {
        Resampling resampling = Resampling::Bilinear;
        // A datum shift of unknown accuracy (PROJ's ballpark) may be taken; otherwise it is
        // refused (RequireKnownAccuracy).
        bool allowBallpark = false;
    };

    // How the files are written: the tiles' compression and level (libdeflate's 1 to 12; 5 gives
    // the bytes GDAL's COG driver writes with LEVEL=5), the tile size (rounded up to a multiple
    // of 16, capped at the grid's size) and the value of void cells.
    struct Encoding {
        Compression compression = Compression::Deflate;
        int level = 5;
        uint32_t blockSize = 128;
        float noData = -99999.0f;
    };

    // What is done to the heights.
    struct Heights {
        // "m" or "ft" (the US survey foot): the cells are converted into it; "" keeps the
        // transfer's own unit.
        std::string unit;
        // NGVD 1929 heights raised to NAVD 1988 by the shift the transfer states.
        bool toNavd88 = false;
    };

    // A picture of the written file: none when path is "".
    struct Preview {
        std::string path;
        uint32_t maxSide = 1024;  // pixels on the picture's long side, at most
    };

    TargetGrid target;
    Warp warp;
    Encoding encoding;
    Heights heights;
    Preview preview;
};

// What a batch adds to its imports' options.
struct BatchOptions {
    ImportOptions import;
    unsigned jobs = 0;          // imports at a time; 0: one a core the process may use
    bool overwrite = false;     // replace outputs that exist
    bool skipExisting = false;  // pass over transfers whose output exists
    bool previews = false;      // PREFIX.png beside each PREFIX.tif
};

// What a mosaic adds to its members' options. A mosaic has one unit: metres unless asked.
struct MosaicOptions {
    ImportOptions import = [] {
        ImportOptions options;
        options.heights.unit = "m";
        return options;
    }();
    unsigned jobs = 0;        // members read at a time; 0: one a core the process may use
    bool skipBroken = false;  // a member that cannot be read leaves its area void
};

}  // namespace engine
