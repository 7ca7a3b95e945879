/*
 * Turns the argument vector into a ParseOutcome: either a filled CommandLine to run, or text to
 * print. CLI11 writes the option values into one CommandLine while it parses; the code after the
 * parse picks the command and checks the demo's size and prefix. Help, version and parse errors
 * arrive as exceptions and leave as ordinary outcomes. The command names in the usage table, the
 * subcommand setup, the first-word check and the final dispatch have to agree.
 */
#include "tools/CommandLine.h"

#include <CLI/CLI.hpp>

#include <cstring>
#include <sstream>

#include "tools/ToolError.h"

namespace {

// The --size message in ParseCommandLine spells this limit out and has to change with it.
constexpr int kMaxGridSide = 20000;

const char* const kUsageAll =
    "usage: sdts-import {info|import|batch|demo} ...  (sdts-import COMMAND --help tells more)";

struct CommandUsage {
    const char* name;
    const char* usage;
};
// Looked up by the names given to add_subcommand; a command left out here, or an empty name, gets
// the general usage line in its errors.
const CommandUsage kUsages[] = {
    {"info", "usage: sdts-import info FILE [--json]"},
    {"import", "usage: sdts-import import FILE OUT.tif [--t-srs SRS] [--overwrite] [--quiet]"},
    {"batch",
     "usage: sdts-import batch INPUT... --out DIR [-j N] [--t-srs SRS] [--overwrite] [--quiet]"},
    {"demo", "usage: sdts-import demo DIR [--size WIDTHxHEIGHT] [--prefix NAME]"},
};

std::string usageOf(const std::string& command) {
    for (const CommandUsage& u : kUsages) {
        if (command == u.name) return u.usage;
    }
    return kUsageAll;
}

ParseOutcome usageError(const std::string& command, const std::string& message) {
    ParseOutcome outcome;
    outcome.exitStatus = ExitStatus::kUsage;
    outcome.standardError = usageOf(command) + "\nsdts-import: error: " + message + "\n";
    return outcome;
}

const char* const kFileHelp =
    "a module file of the transfer (any of its .DDF files), a directory holding one transfer, "
    "or a .tar.gz, .tgz or .tar archive of one";
const char* const kSrsHelp =
    "bring the grid into this coordinate system: an EPSG code (EPSG:4326), WKT, a PROJ string "
    "or a MapInfo CoordSys clause";

}  // namespace

// Splits at the first x or X: "420x470" gives 420 and 470, while "1x2x3" fails because its second
// part, "2x3", is not all digits. On false, width and height keep their old values, so a caller
// can preset defaults.
bool ParseGridSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find_first_of("xX");
    // An x at either end would leave an empty part, which passes the digit test below and makes
    // std::stoi throw.
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    const std::string w = text.substr(0, x);
    const std::string h = text.substr(x + 1);
    const auto digits = [](const std::string& s) {
        // Six digits at most keep std::stoi within int: 999999 still converts and is then refused
        // by the range test.
        return s.size() <= 6 && s.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!digits(w) || !digits(h)) return false;
    const int wv = std::stoi(w);
    const int hv = std::stoi(h);
    if (wv < 1 || hv < 1 || wv > kMaxGridSide || hv > kMaxGridSide) return false;
    width = wv;
    height = hv;
    return true;
}

ParseOutcome ParseCommandLine(int argc, const char* const* argv) {
    // Declared before app because the options hold references to cl and size and write through
    // them during the parse.
    CommandLine cl;
    std::string size;

    CLI::App app{
        "Imports USGS DEMs delivered as SDTS raster transfers into GeoTIFF grids, optionally "
        "reprojected.",
        "sdts-import"};
    app.set_version_flag("--version", std::string("sdts-import ") + SDTS_IMPORT_VERSION);
    // Exactly one command runs, so info and import can share cl.file, and import and batch
    // cl.output, without overwriting each other.
    app.require_subcommand(1);

    CLI::App* info = app.add_subcommand("info", "Print the raster header of a transfer.");
    info->add_option("FILE", cl.file, kFileHelp)->required()->type_name("");
    info->add_flag("--json", cl.json, "print one JSON object instead of text");

    CLI::App* import = app.add_subcommand("import", "Import a transfer into a GeoTIFF.");
    import->add_option("FILE", cl.file, kFileHelp)->required()->type_name("");
    import->add_option("OUT.tif", cl.output, "the GeoTIFF to write")->required()->type_name("");
    import->add_option("--t-srs", cl.targetSrs, kSrsHelp)->type_name("SRS");
    import->add_flag("--overwrite", cl.overwrite, "replace OUT.tif when it exists");
    import->add_flag("-q,--quiet", cl.quiet, "no progress, only the summary");

    CLI::App* batch = app.add_subcommand(
        "batch", "Import every transfer found under the inputs into DIR as PREFIX.tif.");
    batch
        ->add_option("INPUT", cl.inputs,
                     "module files, directories (searched recursively) and archives")
        ->required()
        ->type_name("");
    batch->add_option("-o,--out", cl.output, "the directory to write the GeoTIFFs into")
        ->required()
        ->type_name("DIR");
    // A value outside 1 to 1024 fails inside the parse and comes back as a usage error for batch.
    batch->add_option("-j,--jobs", cl.jobs, "imports run at a time (default: the number of cores)")
        ->check(CLI::Range(1u, 1024u))
        ->type_name("N");
    batch->add_option("--t-srs", cl.targetSrs, kSrsHelp)->type_name("SRS");
    batch->add_flag("--overwrite", cl.overwrite, "replace GeoTIFFs that exist in DIR");
    batch->add_flag("-q,--quiet", cl.quiet, "no line per finished import, only the table");

    CLI::App* demo = app.add_subcommand(
        "demo", "Write a sample transfer (synthetic terrain, NAD83 UTM, BI16) into DIR.");
    demo->add_option("DIR", cl.directory, "the directory to write into (made when missing)")
        ->required()
        ->type_name("");
    demo->add_option("--size", size, "the grid's size (default 420x470)")
        ->type_name("WIDTHxHEIGHT");
    demo->add_option("--prefix", cl.prefix, "the transfer's prefix (default DEMO)")
        ->type_name("NAME");

    // An unknown first word is named as such instead of as an unexpected argument.
    if (argc > 1 && argv[1][0] != '-') {
        const std::string word = argv[1];
        if (word != "info" && word != "import" && word != "batch" && word != "demo") {
            return usageError("", "unknown command \"" + word + "\"");
        }
    }

    // CLI11 derives its help and version requests from ParseError, so their handlers have to stand
    // before that one, or asking for help would be reported as a usage error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        ParseOutcome outcome;
        // Gives the help of the command named before --help, or the program's when there is none.
        outcome.standardOutput = app.help();
        return outcome;
    } catch (const CLI::CallForAllHelp&) {
        ParseOutcome outcome;
        outcome.standardOutput = app.help("", CLI::AppFormatMode::All);
        return outcome;
    } catch (const CLI::CallForVersion& e) {
        ParseOutcome outcome;
        outcome.standardOutput = std::string(e.what()) + "\n";
        return outcome;
    } catch (const CLI::ParseError& e) {
        // A command is listed here even when its own arguments failed, so an import without
        // OUT.tif is answered with import's usage line.
        const auto chosen = app.get_subcommands();
        const std::string command = chosen.empty() ? "" : chosen.front()->get_name();
        if (chosen.empty()) {
            // Only --help and --version come before the command.
            if (argc <= 1) return usageError("", "a command is required");
            return usageError("",
                              "unknown option \"" + std::string(argv[1]) + "\" before the command");
        }
        return usageError(command, e.what());
    }

    if (info->parsed()) {
        cl.command = Command::Info;
    } else if (import->parsed()) {
        cl.command = Command::Import;
    } else if (batch->parsed()) {
        cl.command = Command::Batch;
    } else {
        // Takes whatever the branches above did not match, so a new command without its own branch
        // would run as demo.
        cl.command = Command::Demo;
        // Set first because they stand when --size is absent or empty.
        cl.width = kDemoWidth;
        cl.height = kDemoHeight;
        if (!size.empty() && !ParseGridSize(size, cl.width, cl.height)) {
            return usageError("demo",
                              "--size: give WIDTHxHEIGHT, each from 1 to 20000, e.g. "
                              "1201x1201 (not \"" +
                                  size + "\")");
        }
        if (cl.prefix.empty()) cl.prefix = kDemoPrefix;
        if (cl.prefix.size() > 32 ||
            cl.prefix.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                        "0123456789_-") != std::string::npos) {
            return usageError("demo",
                              "--prefix: give up to 32 letters, digits, '_' or '-' "
                              "(not \"" +
                                  cl.prefix + "\")");
        }
    }

    ParseOutcome outcome;
    // Set on this return alone; help, version and errors leave it as it was.
    outcome.run = true;
    outcome.commandLine = cl;
    return outcome;
}
