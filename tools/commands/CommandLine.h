// The command line of sdts-import: five commands with GNU-style options, checked by CLI11's
// validators; --help on each (with the output, the exit statuses and an example) and
// --version.
#pragma once

#include <string>
#include <vector>

#include "engine/ImportOptions.h"
#include "tools/display/ProgressChoice.h"

// The target system as the user asked for it: --t-srs, and how the grid is brought into it
// (--resampling, --resolution, --allow-ballpark), as typed.
struct TargetOptions {
    std::string srs;                 // --t-srs; "" keeps the transfer's system
    std::string resampling;          // --resampling; "" the default
    std::vector<double> resolution;  // --resolution X [Y]; empty: the warper's own choice
    bool allowBallpark = false;      // --allow-ballpark: a datum shift of unknown accuracy
};

enum class Command { Info, Import, Batch, Mosaic, Demo };

struct CommandLine {
    Command command = Command::Info;
    // The command's usage line, for a usage error found once the command runs.
    std::string usage;
    bool verbose = false;  // --verbose: the layers' own texts of a failure too
    // info FILE [--json] [--check]; import FILE OUT.tif ...
    std::string file;
    bool json = false;
    bool check = false;  // info --check: read every row too
    // import, batch, mosaic
    std::string output;  // import: OUT.tif; batch: --out DIR; mosaic: --out OUT.tif
    TargetOptions target;
    // How the outputs are written: the parse sets its fields directly (their defaults, the
    // options value's, stand for what the user leaves out).
    engine::ImportOptions::Encoding encoding;
    std::string unit;           // --unit m|ft; "" keeps the options' default
    std::string verticalDatum;  // --vertical-datum NAVD88; "" keeps each transfer's
    bool overwrite = false;
    bool forceName = false;     // import, mosaic --force-name: outputs not named .tif, .png
    bool skipExisting = false;  // batch --skip-existing
    ProgressChoice progress = ProgressChoice::Auto;  // --quiet is None
    std::string preview;    // import, mosaic --preview PNG: a picture of the output
    bool previews = false;  // batch --previews: PREFIX.png beside each output
    // batch, mosaic
    std::vector<std::string> inputs;
    unsigned jobs = 0;        // 0: the number of cores
    bool skipBroken = false;  // mosaic --skip-broken
    // demo DIR [--size WxH] [--prefix NAME]
    std::string directory;
    int width = 0;
    int height = 0;
    std::string prefix;
};

struct ParseOutcome {
    bool run = false;  // false: print the texts and exit with exitStatus
    int exitStatus = 0;
    std::string standardOutput;  // --help, --version
    std::string standardError;   // a usage error: the usage line, then the error line
    CommandLine commandLine;
};

// Parses argv (argv[0] the program). Never throws for what a user may type.
ParseOutcome ParseCommandLine(int argc, const char* const* argv);

// Reads "WIDTHxHEIGHT" (e.g. "1201x1201") with both from 1 to 20000; false otherwise.
bool ParseGridSize(const std::string& text, int& width, int& height);

// Defaults of the demo command: a few hundred cells each way, like a 7.5-minute DEM.
constexpr int kDemoWidth = 420;
constexpr int kDemoHeight = 470;
constexpr const char* kDemoPrefix = "DEMO";
