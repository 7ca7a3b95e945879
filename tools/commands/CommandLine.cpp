/*
 * Turns argv into a ParseOutcome, which carries either a filled CommandLine to run or the texts
 * and exit status to finish with. The options of all the commands are bound by reference to one
 * CommandLine local to ParseCommandLine, so CLI11 writes the values in place while it parses.
 * Validators judge single values and phrase their own refusals. What spans several options, such
 * as --quiet over --progress or an output's suffix against --force-name, is settled after the
 * parse. A refusal travels back as a value built by usageError, with the usage line of the command
 * that was reached.
 */
#include "tools/commands/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "engine/ImportOptions.h"
#include "engine/cog/CogWriter.h"
#include "tools/base/TextFormat.h"
#include "tools/base/ToolError.h"

namespace {

// Upper bound for each side in ParseGridSize, quoted again in kGridSize's message. At the limit a
// grid has 20000 x 20000 = 400,000,000 cells, which still fits a 32-bit int.
constexpr int kMaxGridSide = 20000;
constexpr size_t kMaxPrefixLength = 32;
// Must name the same commands as the add_subcommand calls in ParseCommandLine. The first word is
// looked up here before CLI11 sees it, so a command registered there but absent here would be
// refused as unknown.
const char* const kCommands[] = {"info", "import", "batch", "mosaic", "demo"};

const char* const kFileHelp =
    "a module file of the transfer (any of its .DDF files), a directory holding one transfer, "
    "or a .tar.gz, .tgz, .tar or .zip archive of one";
const char* const kSrsHelp =
    "bring the grid into this coordinate system: an EPSG code (EPSG:4326), WKT, a PROJ string "
    "or a MapInfo CoordSys clause";
const char* const kResamplingHelp = "how cells are resampled into --t-srs (default: bilinear)";
// The parser itself enforces little of this text: one or two values, each above 0, and --t-srs
// present. The limits on cell counts depend on the transfer and are not checked in this parse.
const char* const kResolutionHelp =
    "the cell size in --t-srs's units (degrees for a geographic system), X and Y (Y = X when "
    "only X is given; default: the warper's own choice); one giving fewer than 2 x 2 cells or "
    "more than 100 times the transfer's is refused";
const char* const kUnitHelp =
    "the unit of the output's heights: m, or ft (the US survey foot, 1200/3937 m); the cells, "
    "statistics and unit type are converted (default: the transfer's own unit)";
const char* const kMosaicUnitHelp =
    "the unit of the mosaic's heights: m (the default) or ft (the US survey foot, 1200/3937 "
    "m); members in another unit are converted into it";
const char* const kVerticalDatumHelp =
    "bring the heights to NAVD 1988: a transfer on NGVD 1929 is raised by the shift its XREF "
    "comment states (refused when it states none), one on NAVD 1988 stays as it is (default: "
    "each transfer's own datum; a mosaic of members on different datums is refused)";
const char* const kBallparkHelp =
    "take a datum shift of unknown accuracy (PROJ's ballpark, tens to hundreds of metres off) "
    "where PROJ knows no other; without it such a reprojection is refused";
const char* const kProgressHelp =
    "progress on standard error: auto (a redrawn line on a terminal, plain lines otherwise), "
    "plain (a line every 10 % of each phase), json (one JSON object per line), none";
// One table serves both the names that --progress accepts and their translation into
// ProgressChoice, so a name that passes the check has a choice to map to. A new mode needs its row
// here and a mention in kProgressHelp.
const std::pair<const char*, ProgressChoice> kProgressChoices[] = {{"auto", ProgressChoice::Auto},
                                                                   {"plain", ProgressChoice::Plain},
                                                                   {"json", ProgressChoice::Json},
                                                                   {"none", ProgressChoice::None}};
std::vector<std::string> progressNames() {
    std::vector<std::string> names;
    for (const auto& choice : kProgressChoices)
        names.push_back(choice.first);
    return names;
}
const char* const kVerboseHelp =
    "on failure, also what the layers below reported (exception types, GDAL's messages)";

// The shell convention for signals: Ctrl-C sends signal 2, hence 128 + 2 = 130.
const char* const kExitStatuses =
    "Exit status: 0 success; 1 failure (the last line on standard error says which file and "
    "what is wrong); 2 usage error; 128+N ended by signal N (130 for Ctrl-C), with what the "
    "run had begun removed.";

const char* const kInfoFooter =
    "Output: the raster header as text on standard output (one JSON object with --json).\n"
    "Exit status: 0 the transfer can be imported; 1 it cannot (the last line on standard error "
    "says which file and what is wrong); 2 usage error; 128+N ended by signal N.\n"
    "Example: sdts-import info 8821.tar.gz --check";
const char* const kImportFooter =
    "Output: OUT.tif, a GeoTIFF with one Float32 band (tiled, DEFLATE, no-data -99999, "
    "internal overviews) in the transfer's horizontal system and vertical datum (a compound "
    "system), with what the transfer says about itself (title, dates, its quality report: "
    "LINEAGE, ..., DEM_LEVEL, VERTICAL_RMSE, EDGE_MATCH) and what was done to the heights "
    "(UNIT_CONVERSION, VERTICAL_DATUM_SHIFT), and one summary line on standard output. A "
    "--t-srs on another datum notes the datum shift PROJ chose and its accuracy on standard "
    "error (also recorded as COORDINATE_OPERATION), and a more accurate one whose grid is not "
    "installed.\n"
    "Exit status: 0 success; 1 failure (nothing is left at OUT.tif); 2 usage error; 128+N "
    "ended by signal N (130 for Ctrl-C), the unfinished output removed.\n"
    "Example: sdts-import import 8821.tar.gz 8821.tif --t-srs EPSG:4326 --resampling cubic "
    "--unit ft --vertical-datum NAVD88 --preview 8821.png";
const char* const kBatchFooter =
    "Output: DIR/PREFIX.tif for every transfer found (PREFIX-2.tif, ... for a prefix met "
    "again), as import writes them, and a table of the results on standard output.\n"
    "Exit status: 0 every transfer imported (or skipped); 1 any failed; 2 usage error; 128+N "
    "ended by signal N, the unfinished outputs removed.\n"
    "Example: sdts-import batch downloads/ --out tifs/ -j 4 --skip-existing";
const char* const kMosaicFooter =
    "Output: OUT.tif, one GeoTIFF of every transfer found (as import writes them: Float32, "
    "tiled, DEFLATE, no-data -99999, internal overviews), its heights in one unit (--unit, "
    "default m) on one vertical datum, the members' metadata where they agree, their titles "
    "(MOSAIC_MEMBERS), the lowest DEM_LEVEL, the largest VERTICAL_RMSE and SOURCES (each "
    "member and what was done to its heights); notes on standard error when the members' "
    "systems, datums (the shift and its accuracy, also as COORDINATE_OPERATION), cell sizes or "
    "units differ, and when the mosaic is more than 90 % void; one summary line on standard "
    "output.\n"
    "Exit status: 0 success; 1 failure (a member that cannot be read fails the mosaic unless "
    "--skip-broken; members on different vertical datums fail it without --vertical-datum; "
    "nothing is left at OUT.tif); 2 usage error; 128+N ended by signal N, the unfinished "
    "output removed.\n"
    "Example: sdts-import mosaic downloads/ --out valley.tif -j 8 --preview valley.png";
const char* const kPreviewHelp =
    "also write a picture of the output: a shaded relief tinted by elevation, at most 1024 "
    "pixels on its long side, voids transparent";
const char* const kDemoFooter =
    "Output: the module files PREFIX*.DDF of a sample transfer in DIR, and one line naming "
    "its cell module.\n"
    "Exit status: 0 success; 1 failure; 2 usage error.\n"
    "Example: sdts-import demo /tmp/demo --size 1201x1201 && sdts-import import "
    "/tmp/demo/DEMOCEL0.DDF demo.tif";

// A null command gives the usage line of the program as a whole, otherwise that of the command.
// make_usage belongs to CLI11's Formatter and not to its base class, which is why the formatter is
// cast first; should the cast fail, a bare line stands in.
std::string usageLine(const CLI::App& app, const CLI::App* command) {
    const auto formatter = std::dynamic_pointer_cast<CLI::Formatter>(app.get_formatter());
    if (!formatter) return "usage: sdts-import";
    std::string line = command
                           ? formatter->make_usage(command, "sdts-import " + command->get_name())
                           : formatter->make_usage(&app, "sdts-import");
    // CLI11 ends the usage text with newlines. They are dropped because usageError puts its own
    // newline between this line and the error, and a command may later reuse the line from
    // CommandLine::usage.
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

// The outcome's run stays false, so the caller prints standardError and exits with the usage
// status. The usage text goes out as it is, and only the message passes through ShownText.
ParseOutcome usageError(const std::string& usage, const std::string& message) {
    ParseOutcome outcome;
    outcome.exitStatus = ExitStatus::kUsage;
    // The message quotes the user's arguments: shown escaped.
    outcome.standardError = usage + "\nsdts-import: error: " + ShownText(message) + "\n";
    return outcome;
}

// A CLI11 validator accepts by returning an empty string and refuses by returning the message. The
// lambda captures what by value because the validator is stored in the option and runs long after
// this function has returned. An option that was left out is not checked, so an optional one can
// stay "".
CLI::Validator nonEmpty(const std::string& what) {
    return CLI::Validator(
        [what](std::string& value) {
            return value.empty() ? "give " + what + ", not an empty name" : std::string();
        },
        "", "NONEMPTY");
}

// The range messages read as a person writes them, naming the value given.
CLI::Validator oneOf(const std::vector<std::string>& names) {
    return CLI::Validator(
        [names](std::string& value) {
            for (const std::string& name : names) {
                // The match is exact, case included: "Auto" is refused where "auto" is a choice.
                if (value == name) return std::string();
            }
            std::string list;
            // Joins the names as a sentence would: auto, plain, json, none becomes "auto, plain,
            // json or none". The first index is tested before the last one, so a list of a single
            // name gets no leading " or ".
            for (size_t i = 0; i < names.size(); ++i)
                list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
            return "must be " + list + " (not \"" + value + "\")";
        },
        "{" + CLI::detail::join(names, ",") + "}", "ONEOF");
}

const CLI::Validator kPositiveNumber(
    [](std::string& value) {
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        // strtod stops at the first character it cannot use, so "30m" leaves end at the 'm' and
        // "abc" leaves it at the start; both are refused. An empty value would leave end on the
        // terminator and look complete, hence its own test. isfinite turns away "inf", "nan" and
        // overflowing input such as "1e999".
        if (value.empty() || *end != '\0' || !std::isfinite(number)) {
            return "must be a number greater than 0 (not \"" + value + "\")";
        }
        // Zero and negative values are well-formed numbers, so they get the shorter message
        // without quotes.
        if (number <= 0) return "must be greater than 0 (not " + value + ")";
        return std::string();
    },
    "POSITIVE", "POSITIVE");

// Both bounds are inclusive. Bad syntax and a number out of range give different messages: with 1
// to 1024, "4x" is told it must be a whole number, "2000" that it must be from 1 to 1024.
CLI::Validator wholeNumber(unsigned low, unsigned high) {
    return CLI::Validator(
        [low, high](std::string& value) {
            const std::string range = "from " + std::to_string(low) + " to " + std::to_string(high);
            // Nine digits reach at most 999,999,999, which fits an unsigned long even where that
            // has 32 bits, so the stoul below cannot throw. Allowing digits alone also refuses
            // signs, blanks and decimal points.
            if (value.empty() || value.size() > 9 ||
                value.find_first_not_of("0123456789") != std::string::npos) {
                return "must be a whole number " + range + " (not \"" + value + "\")";
            }
            const unsigned long number = std::stoul(value);
            if (number < low || number > high) return "must be " + range + " (not " + value + ")";
            return std::string();
        },
        "in [" + std::to_string(low) + " - " + std::to_string(high) + "]", "WHOLE");
}

// "" when name ends in one of suffixes (in any case); else why it is refused. An output's
// name says what it holds: anything else is a slip that would give, say, a GeoTIFF named
// .png, which every program that goes by the name misreads.
std::string nameProblem(const std::string& name, const std::vector<std::string>& suffixes,
                        const std::string& what) {
    std::string lower = name;
    // Only the name is lowered, so the suffixes passed in must be lower case already. The lambda
    // takes unsigned char because tolower is undefined for the negative values a plain char can
    // have in non-ASCII names.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const std::string& suffix : suffixes) {
        // The name must be longer than the suffix, which refuses a bare ".tif" and keeps the
        // subtraction from wrapping around. For "map.TIF" the last 7 - 4 = 3rd position onward,
        // ".tif", is compared and matches.
        if (lower.size() > suffix.size() &&
            lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return "";
        }
    }
    return "\"" + name + "\" does not end in " + CLI::detail::join(suffixes, " or ") +
           ", but what is written there is " + what +
           "; name it so, or add --force-name to keep this name";
}

const std::vector<std::string> kGeoTiffSuffixes = {".tif", ".tiff"};
const std::vector<std::string> kPngSuffixes = {".png"};
const char* const kForceNameHelp =
    "write the outputs under the names given even when they do not end in .tif or .tiff (and "
    ".png for the picture)";

// Uses ParseGridSize for its verdict alone and discards w and h. The --size callback parses the
// same text again to store the numbers, so check and conversion cannot disagree.
const CLI::Validator kGridSize(
    [](std::string& value) {
        int w = 0;
        int h = 0;
        if (ParseGridSize(value, w, h)) return std::string();
        return "give WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxGridSide) +
               ", e.g. 1201x1201 (not \"" + value + "\")";
    },
    "", "GRIDSIZE");

const CLI::Validator kPrefixName(
    [](std::string& value) {
        // The allowed characters are spelled out, so the test does not depend on the locale. Dots
        // and path separators are excluded because the demo command builds module file names in
        // DIR from this prefix.
        if (!value.empty() && value.size() <= kMaxPrefixLength &&
            value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                    "0123456789_-") == std::string::npos) {
            return std::string();
        }
        return "give 1 to " + std::to_string(kMaxPrefixLength) +
               " letters, digits, '_' or '-' (not \"" + value + "\")";
    },
    "", "PREFIX");

// The options import, batch and mosaic share. A mosaic resamples the members outside its
// system even without --t-srs, so its --resampling stands alone.
void addImportOptions(CLI::App* command, CommandLine& cl, bool& quiet, bool mosaic = false) {
    // cl and quiet are kept by reference in the options and in the --progress callback, so both
    // must outlive app.parse. The srs option is held on to because others below are made to depend
    // on it.
    CLI::Option* srs = command->add_option("--t-srs", cl.target.srs, kSrsHelp)->type_name("SRS");
    CLI::Option* resampling =
        command
            ->add_option("--resampling", cl.target.resampling,
                         mosaic ? "how the transfers that are not on the mosaic's grid are "
                                  "resampled onto it (default: bilinear)"
                                : kResamplingHelp)
            ->check(oneOf(engine::ResamplingNames()))
            ->type_name("METHOD");
    // For import and batch, --resampling without --t-srs is a usage error, since nothing would be
    // resampled.
    if (!mosaic) resampling->needs(srs);
    // Takes one or two numbers, and the check runs on each. A single value leaves one element in
    // the vector; copying X to Y is left to whoever reads it. Unlike --resampling, this needs
    // --t-srs for a mosaic too, because the size is expressed in that system's units.
    command
        ->add_option("--resolution", cl.target.resolution,
                     mosaic ? "the mosaic's cell size in --t-srs's units (degrees for a "
                              "geographic system), X and Y (Y = X when only X is given; default: "
                              "the finest of the transfers); one giving fewer than 2 x 2 cells or "
                              "more than 100 times the transfers' is refused"
                            : kResolutionHelp)
        ->expected(1, 2)
        ->check(kPositiveNumber)
        ->type_name("X [Y]")
        ->needs(srs);
    command->add_option("--unit", cl.unit, mosaic ? kMosaicUnitHelp : kUnitHelp)
        ->check(CLI::IsMember({"m", "ft"}))
        ->type_name("UNIT");
    command->add_option("--vertical-datum", cl.verticalDatum, kVerticalDatumHelp)
        ->check(CLI::IsMember({"NAVD88"}))
        ->type_name("DATUM");
    // Range and default are both taken from the engine, so the help and the check follow when
    // those change. The value goes straight into cl.encoding, whose own default remains when the
    // option is left out.
    command
        ->add_option("--level", cl.encoding.level,
                     "the DEFLATE level of the tiles, from 1 (fastest) to 12 (smallest), which the "
                     "file records as DEFLATE_LEVEL (default: " +
                         std::to_string(engine::ImportOptions::Encoding().level) + ")")
        ->check(wholeNumber(engine::CogWriter::kMinLevel, engine::CogWriter::kMaxLevel))
        ->type_name("N");
    CLI::Option* ballpark =
        command->add_flag("--allow-ballpark", cl.target.allowBallpark,
                          mosaic ? "take a datum shift of unknown accuracy (PROJ's ballpark, tens "
                                   "to hundreds of metres off) for transfers on another datum "
                                   "where PROJ knows no other; without it such a transfer "
                                   "cannot be placed"
                                 : kBallparkHelp);
    // A mosaic may have to shift members onto its datum without any --t-srs, so there the flag
    // stands alone.
    if (!mosaic) ballpark->needs(srs);
    // CLI11 runs the check before the callback, so the value is a name from the table by the time
    // it is looked up, and exactly one row matches.
    command
        ->add_option_function<std::string>(
            "--progress",
            [&cl](const std::string& value) {
                for (const auto& [name, choice] : kProgressChoices) {
                    if (value == name) cl.progress = choice;
                }
            },
            kProgressHelp)
        ->check(oneOf(progressNames()))
        ->type_name("MODE");
    // Kept in its own flag and not written to cl.progress, so that it can be applied after the
    // parse and win whatever the order: "-q --progress json" and "--progress json -q" both end as
    // None.
    command->add_flag("-q,--quiet", quiet, "no progress (--progress=none)");
    command->add_flag("--verbose", cl.verbose, kVerboseHelp);
}

}  // namespace

bool ParseGridSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find_first_of("xX");
    // Something must stand on both sides of the x, which refuses "x470" and "420x". It also
    // guarantees that neither half is empty, a case the digits test below would let through to
    // stoi.
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    const std::string w = text.substr(0, x);
    const std::string h = text.substr(x + 1);
    // Six digits are at most 999,999, so stoi cannot overflow. A second x lands in the height and
    // fails here: "1x2x3" splits into "1" and "2x3".
    const auto digits = [](const std::string& s) {
        return s.size() <= 6 && s.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!digits(w) || !digits(h)) return false;
    const int wv = std::stoi(w);
    const int hv = std::stoi(h);
    if (wv < 1 || hv < 1 || wv > kMaxGridSide || hv > kMaxGridSide) return false;
    // Both results are written only once everything has passed, so a refused text leaves the
    // caller's width and height as they were.
    width = wv;
    height = hv;
    return true;
}

ParseOutcome ParseCommandLine(int argc, const char* const* argv) {
    CommandLine cl;
    // The demo defaults are set before the options are bound. CLI11 leaves a bound variable alone
    // when its option is not given, so these survive unless --size or --prefix replaces them.
    cl.width = kDemoWidth;
    cl.height = kDemoHeight;
    cl.prefix = kDemoPrefix;
    bool quiet = false;

    CLI::App app{
        "Imports USGS DEMs delivered as SDTS raster transfers into GeoTIFF grids, optionally "
        "reprojected.",
        "sdts-import"};
    // GNU-style usage lines; set before the commands are made, which share the formatter.
    app.get_formatter()->label("Usage", "usage");
    app.get_formatter()->label("SUBCOMMAND", "{info|import|batch|mosaic|demo} ...");
    app.set_version_flag("--version", std::string("sdts-import ") + SDTS_IMPORT_VERSION);
    // Exactly one command is required, which is what lets the code after the parse take the front
    // of get_subcommands without testing for an empty list.
    app.require_subcommand(1);
    app.footer(std::string("Each command takes --help.\n") + kExitStatuses);

    // The commands share fields of cl: FILE of info and import both fill cl.file, and cl.output is
    // a file for import and mosaic but a directory for batch. That works because one run parses
    // one command.
    CLI::App* info = app.add_subcommand(
        "info", "Print the raster header of a transfer, after checking that it can be imported.");
    info->add_option("FILE", cl.file, kFileHelp)->required()->type_name("");
    info->add_flag("--json", cl.json, "print one JSON object instead of text");
    info->add_flag("--check", cl.check, "also read every row of cells, as the import would");
    info->add_flag("--verbose", cl.verbose, kVerboseHelp);
    info->footer(kInfoFooter);

    CLI::App* import = app.add_subcommand("import", "Import a transfer into a GeoTIFF.");
    import->add_option("FILE", cl.file, kFileHelp)->required()->type_name("");
    import
        ->add_option("OUT.tif", cl.output,
                     "the GeoTIFF to write (its directory is made when missing)")
        ->required()
        ->check(nonEmpty("the GeoTIFF's name"))
        ->type_name("");
    import->add_flag("--overwrite", cl.overwrite, "replace OUT.tif (and PNG) when it exists");
    import->add_flag("--force-name", cl.forceName, kForceNameHelp);
    import->add_option("--preview", cl.preview, kPreviewHelp)
        ->check(nonEmpty("the picture's name"))
        ->type_name("PNG");
    addImportOptions(import, cl, quiet);
    import->footer(kImportFooter);

    CLI::App* batch = app.add_subcommand(
        "batch", "Import every transfer found under the inputs into DIR as PREFIX.tif.");
    batch
        ->add_option("INPUT", cl.inputs,
                     "module files, directories (searched recursively) and archives")
        ->required()
        ->type_name("");
    batch
        ->add_option("-o,--out", cl.output,
                     "the directory to write the GeoTIFFs into (made when missing)")
        ->required()
        ->check(nonEmpty("the output directory"))
        ->type_name("DIR");
    // Left out, jobs stays 0, which stands for the number of cores. The range starts at 1, so a
    // user cannot type that marker.
    batch->add_option("-j,--jobs", cl.jobs, "imports run at a time (default: the number of cores)")
        ->check(wholeNumber(1, 1024))
        ->type_name("N");
    CLI::Option* overwrite =
        batch->add_flag("--overwrite", cl.overwrite, "replace GeoTIFFs that exist in DIR");
    // Giving this together with --overwrite is a usage error, as the two ask for opposite
    // treatment of an existing GeoTIFF.
    batch
        ->add_flag("--skip-existing", cl.skipExisting,
                   "pass over transfers whose GeoTIFF exists in DIR (outputs appear only "
                   "complete)")
        ->excludes(overwrite);
    batch->add_flag("--previews", cl.previews,
                    "also write DIR/PREFIX.png beside each GeoTIFF: a shaded relief tinted by "
                    "elevation");
    addImportOptions(batch, cl, quiet);
    batch->footer(kBatchFooter);

    CLI::App* mosaic = app.add_subcommand(
        "mosaic", "Merge every transfer found under the inputs into one GeoTIFF.");
    mosaic
        ->add_option("INPUT", cl.inputs,
                     "module files, directories (searched recursively) and archives; where "
                     "transfers overlap, the first one found holds the cell")
        ->required()
        ->type_name("");
    mosaic
        ->add_option("-o,--out", cl.output,
                     "the GeoTIFF to write (its directory is made when missing)")
        ->required()
        ->check(nonEmpty("the GeoTIFF's name"))
        ->type_name("OUT.tif");
    mosaic
        ->add_option("-j,--jobs", cl.jobs,
                     "transfers read at a time (default: the number of cores); the output is the "
                     "same for every N")
        ->check(wholeNumber(1, 1024))
        ->type_name("N");
    mosaic->add_flag("--skip-broken", cl.skipBroken,
                     "leave the area of a transfer that cannot be read void and name it at the "
                     "end, instead of failing");
    mosaic->add_flag("--overwrite", cl.overwrite, "replace OUT.tif (and PNG) when it exists");
    mosaic->add_flag("--force-name", cl.forceName, kForceNameHelp);
    mosaic->add_option("--preview", cl.preview, kPreviewHelp)
        ->check(nonEmpty("the picture's name"))
        ->type_name("PNG");
    // The last argument selects the mosaic wording and frees --resampling and --allow-ballpark
    // from needing --t-srs.
    addImportOptions(mosaic, cl, quiet, true);
    mosaic->footer(kMosaicFooter);

    CLI::App* demo = app.add_subcommand(
        "demo", "Write a sample transfer (synthetic terrain, NAD83 UTM, BI16) into DIR.");
    demo->add_option("DIR", cl.directory, "the directory to write into (made when missing)")
        ->required()
        ->check(nonEmpty("a directory"))
        ->type_name("");
    // The result of ParseGridSize can be ignored here because kGridSize has already accepted the
    // same text. "1201x1201" sets both sides to 1201; without the option the defaults set at the
    // top remain.
    demo->add_option_function<std::string>(
            "--size",
            [&cl](const std::string& value) { ParseGridSize(value, cl.width, cl.height); },
            "the grid's size (default 420x470)")
        ->check(kGridSize)
        ->type_name("WIDTHxHEIGHT");
    demo->add_option("--prefix", cl.prefix, "the transfer's prefix (default DEMO)")
        ->check(kPrefixName)
        ->type_name("NAME");
    demo->add_flag("--verbose", cl.verbose, kVerboseHelp);
    demo->footer(kDemoFooter);

    // An unknown first word is named as such instead of as an unexpected argument.
    if (argc > 1 && argv[1][0] != '-') {
        // Reached only when the first argument does not start with '-', so --help and --version go
        // on to CLI11. A mistyped "imprt a.tar.gz" ends here as unknown command "imprt".
        const std::string word = argv[1];
        bool known = false;
        for (const char* c : kCommands)
            known = known || word == c;
        if (!known) return usageError(usageLine(app, nullptr), "unknown command \"" + word + "\"");
    }

    // CLI11 reports help and version requests as exceptions too, and their types derive from
    // ParseError. Their handlers must therefore stand before the one for ParseError, or --help
    // would end as a usage error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        ParseOutcome outcome;
        // When a command was already reached, help() gives that command's help, footer included;
        // otherwise it gives the program's. The outcome keeps run false and exit status 0.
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
        const auto chosen = app.get_subcommands();
        // No command was reached. A first word without a dash was either recognised or refused
        // above, so when there are arguments argv[1] is an option, and it is the one named in the
        // message.
        if (chosen.empty()) {
            // Only --help and --version come before the command.
            if (argc <= 1) return usageError(usageLine(app, nullptr), "a command is required");
            return usageError(usageLine(app, nullptr),
                              "unknown option \"" + std::string(argv[1]) + "\" before the command");
        }
        // The command was recognised and something after it was wrong, so its own usage line is
        // shown with CLI11's or the validator's message.
        return usageError(usageLine(app, chosen.front()), e.what());
    }

    const CLI::App* chosen = app.get_subcommands().front();
    cl.usage = usageLine(app, chosen);
    // Each handle returned by add_subcommand is compared by address. The final else takes whatever
    // is left as Demo, so a new command needs its own branch here or it would run as the demo.
    if (chosen == info) {
        cl.command = Command::Info;
    } else if (chosen == import) {
        cl.command = Command::Import;
    } else if (chosen == batch) {
        cl.command = Command::Batch;
    } else if (chosen == mosaic) {
        cl.command = Command::Mosaic;
    } else {
        cl.command = Command::Demo;
    }
    if (quiet) cl.progress = ProgressChoice::None;
    // Batch is left out because it makes up its file names itself, and --force-name turns the
    // check off for the picture as well as for the GeoTIFF.
    if ((chosen == import || chosen == mosaic) && !cl.forceName) {
        const char* outputName = chosen == import ? "OUT.tif" : "--out";
        // A directory given as the output is told as such when the command runs.
        std::error_code ec;
        // The overload with an error code does not throw; a path that does not exist yet simply
        // counts as no directory and goes on to the suffix check.
        std::string problem = std::filesystem::is_directory(cl.output, ec)
                                  ? std::string()
                                  : nameProblem(cl.output, kGeoTiffSuffixes, "a GeoTIFF");
        // The parentheses are needed: ": " must join the std::string first, since two C strings
        // cannot be added. A result reads: OUT.tif: "map.png" does not end in .tif or .tiff, and
        // so on.
        if (!problem.empty()) return usageError(cl.usage, outputName + (": " + problem));
        // An empty preview means the option was not given, because nonEmpty has refused an empty
        // name typed by the user.
        if (!cl.preview.empty()) {
            problem = nameProblem(cl.preview, kPngSuffixes, "a PNG picture");
            if (!problem.empty()) return usageError(cl.usage, "--preview: " + problem);
        }
    }

    ParseOutcome outcome;
    // The one place where run becomes true. Every earlier return leaves it false, so a caller that
    // tests it does not start a command on a half-filled CommandLine.
    outcome.run = true;
    outcome.commandLine = cl;
    return outcome;
}
