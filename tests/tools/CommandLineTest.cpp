// Parsing the command line: what each command takes, and usage errors with exit status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/base/ToolError.h"
#include "tools/commands/CommandLine.h"
#include "tools/commands/Options.h"

namespace {

// Hands argument lists to the command line parser and checks the outcome: a command to run with
// its values, or texts for standard output and standard error with an exit status. The helper puts
// the program's name in front, as a real argv has it, and passes the rest on unchanged. Tests look
// at run first, because commandLine is of use only when it is true. From there they either read
// commandLine directly or turn it into the engine's options with ImportOptionsOf, BatchOptionsOf
// or MosaicOptionsOf, where some defaults and the check of the target reference system show.
ParseOutcome parse(std::vector<std::string> args) {
    args.insert(args.begin(), "sdts-import");
    // These pointers borrow from args, so args must be complete before the loop: a later insertion
    // could move the strings. The vector holds exactly argc pointers with no null after them, so
    // the parser has to go by the count.
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

TEST(CommandLine, ReadsEachCommandsArguments) {
    ParseOutcome p = parse({"info", "x/8821CEL0.DDF", "--json"});
    // An assertion rather than an expectation, since after a failed parse the checks below would
    // read values that were not set. The parser's own error text is shown as the reason.
    ASSERT_TRUE(p.run) << p.standardError;
    EXPECT_EQ(p.commandLine.command, Command::Info);
    EXPECT_EQ(p.commandLine.file, "x/8821CEL0.DDF");
    EXPECT_TRUE(p.commandLine.json);

    // Here the value is joined to its option with an equals sign, while the batch line below gives
    // it as a separate argument; both spellings have to work. The -q comes out as
    // ProgressChoice::None.
    p = parse({"import", "a.tgz", "out.tif", "--t-srs=EPSG:4326", "--overwrite", "-q"});
    ASSERT_TRUE(p.run) << p.standardError;
    EXPECT_EQ(p.commandLine.command, Command::Import);
    EXPECT_EQ(p.commandLine.file, "a.tgz");
    EXPECT_EQ(p.commandLine.output, "out.tif");
    EXPECT_EQ(p.commandLine.target.srs, "EPSG:4326");
    EXPECT_TRUE(p.commandLine.overwrite);
    EXPECT_EQ(p.commandLine.progress, ProgressChoice::None);
    // A result of 0 from rfind with position 0 means that the text starts with this string; no
    // later position is searched.
    EXPECT_EQ(p.commandLine.usage.rfind("usage: sdts-import import ", 0), 0u)
        << p.commandLine.usage;

    // Inputs are collected in the order given, and "-j" is the short form of --jobs. With no
    // progress option the choice stays Auto, which is not the None that -q gives.
    p = parse({"batch", "a", "b.tgz", "--out", "dir", "-j", "3", "--t-srs", "EPSG:26913"});
    ASSERT_TRUE(p.run) << p.standardError;
    EXPECT_EQ(p.commandLine.command, Command::Batch);
    EXPECT_EQ(p.commandLine.inputs, (std::vector<std::string>{"a", "b.tgz"}));
    EXPECT_EQ(p.commandLine.output, "dir");
    EXPECT_EQ(p.commandLine.jobs, 3u);
    EXPECT_EQ(p.commandLine.target.srs, "EPSG:26913");
    EXPECT_EQ(p.commandLine.progress, ProgressChoice::Auto);
    EXPECT_FALSE(p.commandLine.skipExisting);

    p = parse({"batch", "a", "--out", "d", "--skip-existing", "--progress=json", "--verbose"});
    ASSERT_TRUE(p.run) << p.standardError;
    EXPECT_TRUE(p.commandLine.skipExisting);
    EXPECT_EQ(p.commandLine.progress, ProgressChoice::Json);
    EXPECT_TRUE(p.commandLine.verbose);

    // The heights: each command's own default, --unit and --vertical-datum as given.
    const struct {
        std::vector<std::string> args;
        // Picks the conversion to test, because mosaic keeps its heights one level down, inside
        // its import options.
        bool mosaic;
        // For import without --unit this is empty, meaning that no unit was asked for, whereas
        // mosaic fills in "m" by itself. A default changed for one command must not leak into the
        // other.
        const char* unit;
        bool toNavd88;
    } heights[] = {
        {{"import", "a", "b.tif"}, false, "", false},
        {{"import", "a", "b.tif", "--unit", "ft", "--vertical-datum", "NAVD88"}, false, "ft", true},
        {{"batch", "a", "--out", "d", "--unit=m"}, false, "m", false},
        {{"mosaic", "a", "--out", "m.tif"}, true, "m", false},
        {{"mosaic", "a", "--out", "m.tif", "--unit", "ft", "--vertical-datum=NAVD88"},
         true,
         "ft",
         true},
    };
    for (const auto& h : heights) {
        p = parse(h.args);
        ASSERT_TRUE(p.run) << p.standardError;
        // Heights is taken by value because the option structs are temporaries that end with this
        // statement; a pointer into one of them would dangle.
        const engine::ImportOptions::Heights asked =
            h.mosaic ? MosaicOptionsOf(p.commandLine).import.heights
                     : ImportOptionsOf(p.commandLine).heights;
        EXPECT_EQ(asked.unit, h.unit) << h.args.back();
        EXPECT_EQ(asked.toNavd88, h.toNavd88) << h.args.back();
    }

    // The DEFLATE level: 5 unless --level gives another, for each command's files.
    const struct {
        std::vector<std::string> args;
        // The rows include both ends of the accepted range, 1 and 12. Their neighbours 0 and 13
        // are among the usage errors further down.
        int level;
    } levels[] = {
        {{"import", "a", "b.tif"}, 5},
        {{"import", "a", "b.tif", "--level", "1"}, 1},
        {{"batch", "a", "--out", "d", "--level=12"}, 12},
        {{"mosaic", "a", "--out", "m.tif", "--level", "9"}, 9},
    };
    for (const auto& l : levels) {
        p = parse(l.args);
        ASSERT_TRUE(p.run) << p.standardError;
        const CommandLine& cl = p.commandLine;
        // Each command carries the level in its own option struct, so the parsed command decides
        // which conversion is called. A command added to the table needs a branch here, or it
        // would be converted as an import.
        const int level = cl.command == Command::Mosaic  ? MosaicOptionsOf(cl).import.encoding.level
                          : cl.command == Command::Batch ? BatchOptionsOf(cl).import.encoding.level
                                                         : ImportOptionsOf(cl).encoding.level;
        EXPECT_EQ(level, l.level) << l.args.back();
    }

    p = parse({"info", "x", "--check"});
    ASSERT_TRUE(p.run) << p.standardError;
    EXPECT_TRUE(p.commandLine.check);

    p = parse({"demo", "d"});
    ASSERT_TRUE(p.run) << p.standardError;
    EXPECT_EQ(p.commandLine.command, Command::Demo);
    // The defaults are compared with the named constants, so changing a constant does not call for
    // a change here.
    EXPECT_EQ(p.commandLine.width, kDemoWidth);
    EXPECT_EQ(p.commandLine.height, kDemoHeight);
    EXPECT_EQ(p.commandLine.prefix, kDemoPrefix);
    p = parse({"demo", "d", "--size", "1201x900", "--prefix", "BIG_1"});
    ASSERT_TRUE(p.run) << p.standardError;
    // The width comes first in the text. The two sides differ, so a swap of width and height would
    // show.
    EXPECT_EQ(p.commandLine.width, 1201);
    EXPECT_EQ(p.commandLine.height, 900);
    EXPECT_EQ(p.commandLine.prefix, "BIG_1");
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"--help"},
                                                                  {"info", "--help"},
                                                                  {"import", "-h"},
                                                                  {"batch", "--help"},
                                                                  {"demo", "--help"}}) {
        const ParseOutcome p = parse(args);
        // Help is a success with nothing to run: run is false as it is for a usage error, and only
        // the exit status and the stream that holds the text tell the two apart.
        EXPECT_FALSE(p.run);
        EXPECT_EQ(p.exitStatus, 0);
        EXPECT_NE(p.standardOutput.find("usage: sdts-import"), std::string::npos) << args.front();
        EXPECT_EQ(p.standardError, "");
        // The bare --help is left out here, since these three parts belong to the help of a single
        // command.
        if (args.size() > 1) {
            // Each command's help ends with its output, its exit statuses and an example.
            for (const char* part :
                 {"\nOutput: ", "\nExit status: 0 ", "\nExample: sdts-import "}) {
                EXPECT_NE(p.standardOutput.find(part), std::string::npos) << args.front() << part;
            }
        }
    }
    const ParseOutcome v = parse({"--version"});
    EXPECT_EQ(v.exitStatus, 0);
    // The whole output is compared, so the version stands alone on one line with its newline and
    // nothing before or after it.
    EXPECT_EQ(v.standardOutput, std::string("sdts-import ") + SDTS_IMPORT_VERSION + "\n");
}

TEST(CommandLine, UsageErrorsExitTwoWithTheUsageLineThenTheError) {
    struct Case {
        std::vector<std::string> args;
        const char* usage;  // start of the usage line
        // An empty string is found in any text. The row that gives --resolution three values uses
        // this, so for that row only the usage line, the status and the shape of the error are
        // checked.
        const char* error;  // part of the error line
    } cases[] = {
        {{}, "usage: sdts-import [OPTIONS] {info", "a command is required"},
        {{"convert", "x"}, "usage: sdts-import [OPTIONS] {info", "unknown command \"convert\""},
        {{"--frobnicate"}, "usage: sdts-import [OPTIONS] {info", "frobnicate"},
        {{"info"}, "usage: sdts-import info [OPTIONS] FILE", "FILE"},
        {{"info", "a", "--colour"}, "usage: sdts-import info", "--colour"},
        {{"import", "a"}, "usage: sdts-import import [OPTIONS] FILE OUT.tif", "OUT.tif"},
        {{"import", "a", ""}, "usage: sdts-import import", "OUT.tif"},
        {{"import", "a", "b", "--t-srs"}, "usage: sdts-import import", "--t-srs"},
        {{"import", "a", "b", "--resampling", "cubic"}, "usage: sdts-import import", "--t-srs"},
        {{"import", "a", "b", "--resolution", "30"}, "usage: sdts-import import", "--t-srs"},
        {{"import", "a", "b", "--t-srs", "EPSG:4326", "--resampling", "sinc"},
         "usage: sdts-import import",
         "--resampling: must be nearest, bilinear, cubic, cubicspline, lanczos or average (not "
         "\"sinc\")"},
        {{"import", "a", "b", "--t-srs", "EPSG:4326", "--resolution", "-1"},
         "usage: sdts-import import",
         "--resolution"},
        // Range messages as a person writes them, not a 300-digit bound.
        {{"import", "a", "b", "--t-srs", "EPSG:4326", "--resolution", "0"},
         "usage: sdts-import import",
         "--resolution: must be greater than 0 (not 0)\n"},
        {{"import", "a", "b", "--t-srs", "EPSG:4326", "--resolution", "30", "wide"},
         "usage: sdts-import import",
         "--resolution: must be a number greater than 0 (not \"wide\")\n"},
        // An output whose name does not say GeoTIFF (or PNG), without --force-name.
        {{"import", "a", "b.png"},
         "usage: sdts-import import",
         "OUT.tif: \"b.png\" does not end in .tif or .tiff, but what is written there is a "
         "GeoTIFF; name it so, or add --force-name to keep this name"},
        {{"mosaic", "a", "--out", "m.tif", "--preview", "m.jpg"},
         "usage: sdts-import mosaic",
         "--preview: \"m.jpg\" does not end in .png"},
        {{"import", "a", "b", "--t-srs", "EPSG:4326", "--resolution", "1", "2", "3"},
         "usage: sdts-import import",
         ""},
        {{"import", "a", "b", "--progress", "loud"},
         "usage: sdts-import import",
         "--progress: must be auto, plain, json or none (not \"loud\")"},
        {{"batch", "a"}, "usage: sdts-import batch [OPTIONS] INPUT", "--out"},
        {{"batch", "a", "--out", ""}, "usage: sdts-import batch", "--out"},
        {{"batch", "a", "--out", "d", "--overwrite", "--skip-existing"},
         "usage: sdts-import batch",
         "excludes"},
        {{"batch", "a", "--out", "d", "-j", "0"},
         "usage: sdts-import batch",
         "--jobs: must be from 1 to 1024 (not 0)"},
        {{"batch", "a", "--out", "d", "-j", "many"},
         "usage: sdts-import batch",
         "--jobs: must be a whole number from 1 to 1024 (not \"many\")"},
        {{"demo", "d", "--size", "12x"}, "usage: sdts-import demo [OPTIONS] DIR", "--size"},
        {{"demo", "d", "--size", "0x10"}, "usage: sdts-import demo", "--size"},
        {{"demo", "d", "--prefix", "../up"}, "usage: sdts-import demo", "--prefix"},
        {{"import", "a", "b", "--unit", "cm"}, "usage: sdts-import import", "--unit"},
        {{"import", "a", "b", "--unit"}, "usage: sdts-import import", "--unit"},
        {{"batch", "a", "--out", "d", "--unit", "FEET"}, "usage: sdts-import batch", "--unit"},
        {{"mosaic", "a", "--out", "m.tif", "--vertical-datum", "NGVD29"},
         "usage: sdts-import mosaic",
         "--vertical-datum"},
        {{"import", "a", "b", "--vertical-datum", "navd88"},
         "usage: sdts-import import",
         "--vertical-datum"},
        {{"info", "a", "--unit", "m"}, "usage: sdts-import info", "--unit"},
        {{"import", "a", "b", "--level", "0"}, "usage: sdts-import import", "--level"},
        {{"mosaic", "a", "--out", "m.tif", "--level", "13"},
         "usage: sdts-import mosaic",
         "--level"},
        {{"batch", "a", "--out", "d", "--level", "best"}, "usage: sdts-import batch", "--level"},
        {{"info", "a", "--level", "5"}, "usage: sdts-import info", "--level"},
    };
    for (const Case& c : cases) {
        const ParseOutcome p = parse(c.args);
        // The first row has no arguments, and calling front() on an empty vector is undefined, so
        // it gets a label of its own.
        const std::string label = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_FALSE(p.run) << label;
        EXPECT_EQ(p.exitStatus, ExitStatus::kUsage) << label;
        EXPECT_EQ(p.standardOutput, "") << label;
        const std::string& err = p.standardError;
        // Only the start of the usage line is compared, so a row can stop at the command's name
        // and need not follow every change to the arguments listed after it.
        EXPECT_EQ(err.rfind(c.usage, 0), 0u) << err;
        // The newline in front makes the match begin a line and also demands a line before it,
        // which is where the usage stands. Searching from the end finds the last such line.
        const size_t lastLine = err.rfind("\nsdts-import: error: ");
        ASSERT_NE(lastLine, std::string::npos) << err;
        // The error must be a single line that ends the text. Starting at lastLine + 1 steps over
        // the newline that opened the match, so the next one found has to be the very last
        // character.
        EXPECT_EQ(err.find('\n', lastLine + 1), err.size() - 1) << err;
        // The search starts at the error line because the usage line can hold the same words: for
        // import without an output, "OUT.tif" stands in both, and a search from the start would
        // pass without any error naming it.
        EXPECT_NE(err.find(c.error, lastLine), std::string::npos) << err;
    }
    // Any case of .tif or .tiff names a GeoTIFF; --force-name takes any other name.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"import", "a", "b.TIFF"},
          {"import", "a", "b.png", "--force-name"},
          {"mosaic", "a", "--out", "m.dem", "--preview", "m.jpg", "--force-name"}}) {
        // The second parse runs only when the check fails, to supply the message. In the last row
        // one --force-name covers both the output and the preview.
        EXPECT_TRUE(parse(args).run) << parse(args).standardError;
    }
}

TEST(CommandLine, GridSizes) {
    struct Case {
        // The two rows at 20000 and 20001 mark the largest side accepted. The row with 99999999999
        // is beyond a 32-bit int and must be refused, not wrapped round to some smaller number.
        const char* text;
        bool ok;
        int width;
        int height;
    } cases[] = {{"1201x1201", true, 1201, 1201},
                 {"4000X3", true, 4000, 3},
                 {"20000x1", true, 20000, 1},
                 {"20001x1", false, 0, 0},
                 {"x5", false, 0, 0},
                 {"5x", false, 0, 0},
                 {"-5x5", false, 0, 0},
                 {"5x5x5", false, 0, 0},
                 {"99999999999x1", false, 0, 0},
                 {"", false, 0, 0}};
    for (const Case& c : cases) {
        int w = 0;
        int h = 0;
        EXPECT_EQ(ParseGridSize(c.text, w, h), c.ok) << c.text;
        // After a refusal w and h are not looked at, so this test promises nothing about what they
        // hold then.
        if (c.ok) {
            EXPECT_EQ(w, c.width) << c.text;
            EXPECT_EQ(h, c.height) << c.text;
        }
    }
}

TEST(CommandLine, ResamplingAndResolutionReachTheOptions) {
    struct Case {
        std::vector<std::string> extra;
        engine::Resampling method;
        // Zero in both x and y means that no resolution was given. One number serves both axes, so
        // "25.5" gives 25.5 and 25.5, while "30" "60" gives x = 30 and y = 60.
        double x;
        double y;
    } cases[] = {
        {{}, engine::Resampling::Bilinear, 0, 0},
        {{"--resampling", "nearest"}, engine::Resampling::Nearest, 0, 0},
        {{"--resampling", "cubicspline", "--resolution", "0.001"},
         engine::Resampling::CubicSpline,
         0.001,
         0.001},
        {{"--resampling", "average", "--resolution", "30", "60"},
         engine::Resampling::Average,
         30,
         60},
        {{"--resolution", "25.5", "--resampling", "lanczos"},
         engine::Resampling::Lanczos,
         25.5,
         25.5},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"import", "a", "b.tif", "--t-srs", "EPSG:26912"};
        // The extra arguments follow a fixed import that already has --t-srs, because --resampling
        // and --resolution are usage errors without it.
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ParseOutcome p = parse(args);
        ASSERT_TRUE(p.run) << p.standardError;
        const engine::ImportOptions options = ImportOptionsOf(p.commandLine);
        ASSERT_TRUE(options.target.reprojects());
        EXPECT_EQ(options.warp.resampling, c.method) << args.back();
        EXPECT_DOUBLE_EQ(options.target.resolutionX, c.x) << args.back();
        EXPECT_DOUBLE_EQ(options.target.resolutionY, c.y) << args.back();
    }
    // The names are those of the engine's methods, in its order.
    for (size_t i = 0; i < engine::ResamplingNames().size(); ++i) {
        // Name number i has to give the enumerator whose value is i, so the list of names and the
        // enumeration must be changed together. For Bilinear the starting value is already right,
        // and only the returned true shows that the name was found.
        engine::Resampling method = engine::Resampling::Bilinear;
        EXPECT_TRUE(engine::ResamplingOf(engine::ResamplingNames()[i], method) &&
                    method == static_cast<engine::Resampling>(i));
    }
    engine::Resampling unchanged = engine::Resampling::Cubic;
    // An unknown name returns false and leaves the variable as it was. The call stands to the left
    // of && so that it has finished before the value is compared.
    EXPECT_TRUE(!engine::ResamplingOf("sinc", unchanged) && unchanged == engine::Resampling::Cubic);

    // No --t-srs: nothing to bring the grid into. A text PROJ cannot read is a usage error
    // carrying PROJ's reason.
    EXPECT_FALSE(ImportOptionsOf(parse({"import", "a", "b.tif"}).commandLine).target.reprojects());
    // The arguments are well formed, so this error does not come back as an outcome with a status:
    // reading the reference system throws a UsageError, which a caller of ImportOptionsOf has to
    // be ready to catch.
    try {
        ImportOptionsOf(parse({"import", "a", "b.tif", "--t-srs", "EPSG:999999"}).commandLine);
        ADD_FAILURE() << "EPSG:999999 read";
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("--t-srs: cannot read \"EPSG:999999\": ", 0), 0u)
            << e.what();
        // The reason is meant for the user, so the name of an exception type must not slip into it
        // along with the library's text.
        EXPECT_EQ(std::string(e.what()).find("Exception"), std::string::npos) << e.what();
    }
}
