// info and import on the real USGS transfer, as a directory, a module file and an archive,
// and with reprojection into WGS 84.
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/RealData.h"
#include "tests/common/TempDir.h"
#include "tests/host/CogSupport.h"
#include "tests/tools/ProgramFixtures.h"
#include "tests/tools/ProgramRunner.h"
#include "tests/tools/RasterReadBack.h"
#include "tests/tools/TestArchives.h"

namespace fs = std::filesystem;
using tools_test::Contains;
using tools_test::ProgramOptions;
using tools_test::ReadBack;
using tools_test::RunProgram;

namespace {

// The header of the real transfer.
constexpr int kWidth = 343;
constexpr int kHeight = 471;
// Corner centres and cell counts must agree: (669270 - 659010) / 30 + 1 = 343 columns and (4929360
// - 4915260) / 30 + 1 = 471 rows. Changing one of these constants means changing the others with
// it.
constexpr double kWest = 659010;  // centres of the corner cells
constexpr double kEast = 669270;
constexpr double kSouth = 4915260;
constexpr double kNorth = 4929360;
constexpr double kCell = 30;
// The horizontal system alone, as info --json names it. The import adds the vertical system, so
// the two names are not interchangeable.
const char* const kSystemName = "NAD27 / UTM zone 12N (EPSG:26712)";
// What the GeoTIFF records: the horizontal system with the heights' vertical one.
const char* const kFileSystemName =
    "NAD27 / UTM zone 12N (EPSG:26712) + NGVD29 height (m) (EPSG:7968)";

// The real transfer packed as the USGS delivered it: one directory in a .tar.gz.
fs::path packRealTransfer(const fs::path& directory) {
    // The archive is written into the caller's directory. Its entries sit under "8821/", and that
    // prefix shows up later when info names the module inside the archive.
    const fs::path archive = directory / "8821.tar.gz";
    tools_test::WriteArchive(archive,
                             tools_test::EntriesOfDirectory(sdts_test::realTransferDir(), "8821"));
    return archive;
}

// Checks an import of the real transfer in its own coordinate system. ReadBack supplies the grid,
// statistics and layout, then the file is opened once more for the metadata items that ReadBack's
// checks here don't cover. It serves the directory, module and archive imports alike, but not a
// reprojected output, whose grid and system name differ.
void expectRealTransferGeoTiff(const fs::path& path) {
    const engine::RasterFileInfo info = ReadBack(path);
    EXPECT_EQ(info.width, kWidth);
    EXPECT_EQ(info.height, kHeight);
    // The extent holds cell centres: the outer corner lies half a cell outside.
    const double expected[6] = {kWest - kCell / 2, kCell, 0, kNorth + kCell / 2, 0, -kCell};
    // With the half cell of 15 m the expected transform is 658995, 30, 0, 4929375, 0, -30. The
    // last term is negative because rows run from north to south.
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(info.geoTransform[i], expected[i]) << i;
    EXPECT_TRUE(info.hasNoData);
    // The output has one no-data value of its own, unlike the transfer, which marks voids with
    // -32767 and -32766.
    EXPECT_EQ(info.noData, -99999.0);
    EXPECT_EQ(info.crsName, kFileSystemName);
    EXPECT_EQ(info.blockWidth, 128);
    EXPECT_EQ(info.blockHeight, 128);
    EXPECT_GT(info.overviewCount, 0);  // taller than 400 cells
    EXPECT_EQ(info.compression, "DEFLATE");
    EXPECT_TRUE(info.hasValid);
    // Exact equality holds because the heights are whole metres and nothing is resampled on this
    // path.
    EXPECT_EQ(info.minValue, 1520);
    EXPECT_EQ(info.maxValue, 1826);
    // The quality report came along (from an archive too: its modules are unpacked).
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    // A failed ASSERT leaves only this helper, so the calling test carries on with its next
    // statement.
    ASSERT_TRUE(ds);
    // GDAL returns null for an item that is absent, hence the fallback to "" before comparing. The
    // string belongs to the dataset and must be used before GDALClose.
    const char* level = GDALGetMetadataItem(ds, "DEM_LEVEL", nullptr);
    EXPECT_STREQ(level ? level : "", "1");
    const char* completeness = GDALGetMetadataItem(ds, "COMPLETENESS", nullptr);
    // rfind with position 0 is a "starts with" test: it gives 0 on a match at the front and npos
    // otherwise. A missing item becomes "" and so fails here too.
    EXPECT_EQ(std::string(completeness ? completeness : "").rfind("VOID AREAS: No void areas.", 0),
              0u);
    GDALClose(ds);
}

}  // namespace

// The text report is checked by fragments and the JSON report by its keys, against the same
// header. Both end with --check, which adds the reading of the cells to what the header alone
// gives.
TEST(ProgramInfo, RealTransferHeaderAsTextAndJson) {
    REQUIRE_REAL_TRANSFER();
    const std::string dir = sdts_test::realTransferDir().string();
    // A directory and any one module in it (here XREF, not the cell module) have to lead to the
    // same transfer and the same report.
    for (const std::string& file : {dir, sdts_test::realModule("XREF").string()}) {
        const auto text = RunProgram({"info", file});
        ASSERT_EQ(text.exitStatus, 0) << text.err;
        for (const char* part :
             {"Size:              343 x 471 cells",
              "west 659010, east 669270, south 4915260, "
              "north 4929360",
              "Cell size:         30 x 30",
              "Coordinate system: NAD27 / UTM zone 12N (EPSG:26712) (UTM zone 12)",
              "CoordSys Earth Projection 8,62,\"m\",-111, 0, 0.9996, 500000, 0",
              "Elevation:         1520 to 1826 METERS", "Void values:       -32767, -32766",
              "Cell format:       BI16", "Module files:      18: 8821CATD.DDF 8821CATS.DDF",
              "Title:             OREGON BASIN, WY-24000", "Map date:          1997",
              "Creation date:     2001820", "Unit:              METERS (m)",
              "Vertical datum:    NGVD (states a shift to NAVD 1988 of +1.09 m)",
              "DEM level:         1", "Vertical RMSE:     1 METERS",
              "Edge match:        West 1, North 3, East 3, South 3"}) {
            EXPECT_TRUE(Contains(text.out, part)) << part << "\n" << text.out;
        }
    }

    const auto json = RunProgram({"info", dir, "--json"});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    // parse throws on anything around the object, so this also shows that standard output carries
    // the JSON and nothing else.
    const nlohmann::json j = nlohmann::json::parse(json.out);
    // Given a directory, info names the cell module it found there, not the directory.
    EXPECT_EQ(j["file"], sdts_test::realModule("CEL0").string());
    EXPECT_EQ(j["prefix"], "8821");
    EXPECT_EQ(j["modules"].size(), 18u);
    EXPECT_EQ(j["width"], kWidth);
    EXPECT_EQ(j["height"], kHeight);
    // A braced list in which each element is a pair starting with a string becomes a JSON object.
    // These are the cell centres, so no half cell is added, unlike in the GeoTIFF's transform.
    // Numbers compare by value, so an integer and an equal double match.
    EXPECT_EQ(
        j["extent"],
        nlohmann::json({{"west", kWest}, {"east", kEast}, {"south", kSouth}, {"north", kNorth}}));
    EXPECT_EQ(j["cellSize"], nlohmann::json({{"x", 30.0}, {"y", 30.0}}));
    EXPECT_EQ(j["coordinateSystem"]["name"], kSystemName);
    EXPECT_EQ(j["coordinateSystem"]["mapInfo"],
              "CoordSys Earth Projection 8,62,\"m\",-111, 0, 0.9996, 500000, 0");
    EXPECT_EQ(j["coordinateSystem"]["utmZone"], 12);
    EXPECT_EQ(j["elevation"],
              nlohmann::json({{"min", 1520.0}, {"max", 1826.0}, {"unit", "METERS"}}));
    // A braced list of plain numbers becomes a JSON array, not an object.
    EXPECT_EQ(j["voidValues"], nlohmann::json({-32767.0, -32766.0}));
    EXPECT_EQ(j["cellFormat"], "BI16");
    EXPECT_EQ(j["headerResult"], 0);
    EXPECT_EQ(j["title"], "OREGON BASIN, WY-24000");
    EXPECT_EQ(j["mapDate"], "1997");
    EXPECT_EQ(j["creationDate"], "2001820");
    // Only the start of the id is pinned; the rest is printed if the check fails.
    EXPECT_EQ(j["datasetId"].get<std::string>().rfind("LAT::", 0), 0u) << j["datasetId"];
    EXPECT_EQ(j["verticalDatum"], "NGVD");
    EXPECT_EQ(j["verticalDatumShift"], 1.09);
    EXPECT_EQ(j["demLevel"], "1");
    EXPECT_EQ(j["verticalRmse"], 1.0);
    EXPECT_EQ(j["edgeMatch"], "West 1, North 3, East 3, South 3");
    EXPECT_EQ(j["quality"]["attributeAccuracy"],
              "No Attribute Accuracy to report.  See Positional Accuracy module, \nbecause the "
              "cell values are elevation measurements.");
    for (const char* text : {"lineage", "positionalAccuracy", "logicalConsistency", "completeness"})
        EXPECT_GT(j["quality"][text].get<std::string>().size(), 300u) << text;
    EXPECT_EQ(j["unit"], "m");
    // Without --check the report must not claim that the cells were read.
    EXPECT_EQ(j["checked"], false);

    // --check says that every row was read, in text and in JSON.
    const auto checkedText = RunProgram({"info", dir, "--check"});
    ASSERT_EQ(checkedText.exitStatus, 0) << checkedText.err;
    // The newlines at both ends pin the complete line: nothing may stand before "Cells:" or follow
    // "0 problems".
    EXPECT_TRUE(Contains(checkedText.out, "\nCells:             all 471 rows read, 0 problems\n"))
        << checkedText.out;
    // The capital C and the colon keep this from matching the "343 x 471 cells" of the size line,
    // so it really tests that the check's own line is absent.
    EXPECT_FALSE(Contains(RunProgram({"info", dir}).out, "Cells:"));
    const auto checkedJson = RunProgram({"info", dir, "--check", "--json"});
    ASSERT_EQ(checkedJson.exitStatus, 0) << checkedJson.err;
    EXPECT_EQ(nlohmann::json::parse(checkedJson.out)["checked"], true);
}

// The two reports differ on purpose here: the text gives the format's real name and says that it
// imports, while the JSON keeps the header's own words, "Unknown format".
TEST(ProgramInfo, CellFormatsTheHeaderDoesNotNameAreNamedAndSaidToImport) {
    sdts_test::TempDir tmp;
    sdts::TransferParams params;
    params.prefix = "U16F";
    params.width = 4;
    params.height = 3;
    params.format = sdts::CellFormat::BUI16;
    // The void values 65535 and 65534 are the top of the unsigned 16-bit range and would not fit
    // the signed BI16 of the real transfer.
    params.voidValues[0] = 65535;
    params.voidValues[1] = 65534;
    // The vector holds one value per cell, 4 x 3 = 12.
    sdts::WriteTransfer(tmp.path(), params, std::vector<double>(12, 5.0));
    const auto text = RunProgram({"info", tmp.path().string()});
    EXPECT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_TRUE(Contains(text.out,
                         "Cell format:       BUI16 (imports; the header calls it \"Unknown "
                         "format\")"))
        << text.out;
    const auto json = RunProgram({"info", tmp.path().string(), "--json"});
    EXPECT_EQ(nlohmann::json::parse(json.out)["cellFormat"], "Unknown format");
}

// A header problem that still leaves the transfer readable must not fail the command: the exit
// status stays 0 and the problem is reported as a warning, in both forms of output.
TEST(ProgramInfo, DomainProblemIsAWarning) {
    sdts_test::TempDir tmp;
    sdts::TransferParams params;
    params.prefix = "ODDD";
    params.width = 4;
    params.height = 3;
    // MIN and MAX are descriptions the reader knows; MEAN is the one it reports as unknown. No
    // record declares a void value, which is why the reports show "none" and an empty array.
    params.domainRecords = {
        {"MIN", "1", "METERS"}, {"MAX", "9", "METERS"}, {"MEAN", "5", "METERS"}};
    sdts::WriteTransfer(tmp.path(), params, std::vector<double>(12, 5.0));
    const auto text = RunProgram({"info", tmp.path().string()});
    EXPECT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_TRUE(Contains(text.out, "Warning:           Unknown DDOM field description"))
        << text.out;
    EXPECT_TRUE(Contains(text.out, "Void values:       none")) << text.out;
    const auto json = RunProgram({"info", tmp.path().string(), "--json"});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    // 1 marks the header problem; the real transfer gives 0 here. It is separate from the exit
    // status, which is 0 in both cases.
    EXPECT_EQ(j["headerResult"], 1);
    EXPECT_EQ(j["headerMessage"], "Unknown DDOM field description");
    EXPECT_EQ(j["voidValues"], nlohmann::json::array());
}

// Runs three imports to the same name in one directory: the first creates the file, the second is
// refused because it exists, the third replaces it. Each step relies on what the one before left
// behind.
TEST(ProgramImport, RealTransferGivesTheGeoTiffAndOneSummaryLine) {
    REQUIRE_REAL_TRANSFER();
    sdts_test::TempDir tmp;
    ProgramOptions inTmp;
    // The output is given as a bare name, so it lands in this directory, and the summary line
    // starts with exactly that name.
    inTmp.workingDirectory = tmp.path();
    const auto run =
        RunProgram({"import", sdts_test::realModule("CEL0").string(), "out.tif"}, inTmp);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    expectRealTransferGeoTiff(tmp / "out.tif");
    EXPECT_EQ(run.out,
              "out.tif (OREGON BASIN, WY-24000): 343 x 471 cells of 30 x 30, NAD27 / UTM zone 12N "
              "(EPSG:26712) + NGVD29 height (m) (EPSG:7968), elevation 1520 to 1826 m\n");
    // Not a terminal: plain progress lines, each 10 % of the reading once, up to 100 %
    // (the pyramid of so small a grid may pass between two polls).
    std::string reading;
    // Builds eleven lines, from "reading 0%" to "reading 100%".
    for (int p = 0; p <= 100; p += 10)
        reading += "reading " + std::to_string(p) + "%\n";
    // Only the start of standard error is compared, so pyramid lines may follow, but none may come
    // in between or be repeated.
    EXPECT_EQ(run.err.rfind(reading, 0), 0u) << run.err;
    // Nothing but the output is left in the directory.
    EXPECT_EQ(tools_test::NamesIn(tmp.path()), std::vector<std::string>{"out.tif"});

    // An existing output is refused unless --overwrite, and stays as it was.
    const auto size = fs::file_size(tmp / "out.tif");
    const auto again =
        RunProgram({"import", sdts_test::realTransferDir().string(), "out.tif"}, inTmp);
    EXPECT_EQ(again.exitStatus, 1);
    EXPECT_TRUE(Contains(again.lastErrorLine(), "out.tif: exists already; add --overwrite"))
        << again.err;
    // The size is the evidence that the refused run left the file alone.
    EXPECT_EQ(fs::file_size(tmp / "out.tif"), size);
    const auto replaced = RunProgram(
        {"import", sdts_test::realTransferDir().string(), "out.tif", "--overwrite", "--quiet"},
        inTmp);
    EXPECT_EQ(replaced.exitStatus, 0) << replaced.err;
    // --quiet silences the progress lines; the summary goes to standard output and is not affected
    // by this check.
    EXPECT_EQ(replaced.err, "");
    expectRealTransferGeoTiff(tmp / "out.tif");
}

// Pointing TMPDIR at an empty directory of the test's own makes whatever the program unpacks
// visible: anything left after a run is still there to be found.
TEST(ProgramImport, ArchiveImportsAsItsDirectoryAndLeavesNoTemporaryFiles) {
    REQUIRE_REAL_TRANSFER();
    sdts_test::TempDir tmp;
    fs::create_directory(tmp / "tmp");
    const fs::path archive = packRealTransfer(tmp.path());
    ProgramOptions options;
    options.workingDirectory = tmp.path();
    options.environment = {"TMPDIR=" + (tmp / "tmp").string()};

    const auto fromDir =
        RunProgram({"import", sdts_test::realTransferDir().string(), "dir.tif", "-q"}, options);
    ASSERT_EQ(fromDir.exitStatus, 0) << fromDir.err;
    const auto fromArchive = RunProgram({"import", "8821.tar.gz", "archive.tif", "-q"}, options);
    ASSERT_EQ(fromArchive.exitStatus, 0) << fromArchive.err;
    expectRealTransferGeoTiff(tmp / "archive.tif");
    // The files must match byte for byte. Anything in the output that depended on the input's
    // path, the unpacking directory or the time of the run would break this.
    EXPECT_EQ(tools_test::ReadFile(tmp / "archive.tif"), tools_test::ReadFile(tmp / "dir.tif"));
    EXPECT_TRUE(fs::is_empty(tmp / "tmp"));

    // info names the module inside the archive.
    const auto info = RunProgram({"info", "8821.tar.gz", "--json"}, options);
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    // The form is the archive as given, a colon, then the path of the module within it.
    EXPECT_EQ(nlohmann::json::parse(info.out)["file"], "8821.tar.gz:8821/8821CEL0.DDF");
    EXPECT_TRUE(fs::is_empty(tmp / "tmp"));
}

// Compares the output's bounds with the transfer's edges, transformed independently through GDAL's
// own coordinate API. It checks from both sides: the output must cover the transfer, yet not be
// much larger than it.
TEST(ProgramImport, ReprojectionIntoWgs84CoversTheTransfer) {
    REQUIRE_REAL_TRANSFER();
    sdts_test::TempDir tmp;
    const fs::path out = tmp / "wgs84.tif";
    const auto run = RunProgram({"import", sdts_test::realModule("CEL0").string(), out.string(),
                                 "--t-srs", "EPSG:4326", "-q"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(
        Contains(run.out, ", WGS 84 (EPSG:4326) + NGVD29 height (m) (EPSG:7968), elevation "))
        << run.out;
    EXPECT_EQ(tools_test::NamesIn(tmp.path()), std::vector<std::string>{"wgs84.tif"});

    const engine::RasterFileInfo info = ReadBack(out);
    EXPECT_EQ(info.crsName, "WGS 84 (EPSG:4326) + NGVD29 height (m) (EPSG:7968)");
    EXPECT_EQ(info.noData, -99999.0);
    EXPECT_TRUE(info.hasValid);
    // Resampling may drop the extreme cells, so the range is bounded rather than matched. It must
    // not reach beyond the source's 1520 to 1826 by more than a small rounding error.
    EXPECT_GE(info.minValue, 1520 - 1e-3);
    EXPECT_LE(info.maxValue, 1826 + 1e-3);
    const double lonMin = info.geoTransform[0];
    const double latMax = info.geoTransform[3];
    const double lonMax = lonMin + info.width * info.geoTransform[1];
    // geoTransform[5] is negative in a north-up raster, so adding height times it moves south from
    // the top edge.
    const double latMin = latMax + info.height * info.geoTransform[5];

    // The transfer's extent (the corner cells' centres), brought into WGS 84 point by point
    // along its edges, lies inside; so does its outer boundary, half a cell further out, to
    // within half an output cell (GDAL rounds the suggested output to whole cells).
    OGRSpatialReferenceH utm = OSRNewSpatialReference(nullptr);
    OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
    ASSERT_EQ(OSRImportFromEPSG(utm, 26712), OGRERR_NONE);
    ASSERT_EQ(OSRImportFromEPSG(wgs84, 4326), OGRERR_NONE);
    // Without the traditional order, EPSG:4326 uses latitude before longitude, and the transformed
    // xs would hold latitudes. Both systems need x as easting or longitude for the comparisons
    // below.
    OSRSetAxisMappingStrategy(utm, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(wgs84, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH toWgs84 = OCTNewCoordinateTransformation(utm, wgs84);
    ASSERT_NE(toWgs84, nullptr);
    // Appends 84 points along the four edges, 21 steps of 4 points each, and turns them into
    // longitudes and latitudes. grow pushes the rectangle outwards in metres. Corners alone would
    // not do, since straight UTM edges become curves in WGS 84 and can bulge past the corners.
    const auto boundary = [&](double grow, std::vector<double>& xs, std::vector<double>& ys) {
        const double x0 = kWest - grow, x1 = kEast + grow;
        const double y0 = kSouth - grow, y1 = kNorth + grow;
        for (int i = 0; i <= 20; ++i) {
            const double t = i / 20.0;
            // The four points of a step lie on the south, north, west and east edge, in that
            // order, and the ys below must keep it. For t = 0.5 they are the middles of the edges.
            xs.insert(xs.end(), {x0 + t * (x1 - x0), x0 + t * (x1 - x0), x0, x1});
            ys.insert(ys.end(), {y0, y1, y0 + t * (y1 - y0), y0 + t * (y1 - y0)});
        }
        // The transform overwrites xs and ys in place, so after the call they hold degrees. An
        // ASSERT here returns from the lambda only.
        ASSERT_TRUE(
            OCTTransform(toWgs84, static_cast<int>(xs.size()), xs.data(), ys.data(), nullptr));
    };
    // In degrees, as it comes from the output's transform; kCell / 2 below is in metres on the UTM
    // side.
    const double halfOutputCell = info.geoTransform[1] / 2;
    std::vector<double> xs, ys, outerXs, outerYs;
    boundary(0, xs, ys);
    boundary(kCell / 2, outerXs, outerYs);
    // Both sets come from the same lambda and have the same length, so one index serves them both.
    for (size_t i = 0; i < xs.size(); ++i) {
        EXPECT_GE(xs[i], lonMin) << i;
        EXPECT_LE(xs[i], lonMax) << i;
        EXPECT_GE(ys[i], latMin) << i;
        EXPECT_LE(ys[i], latMax) << i;
        EXPECT_GE(outerXs[i], lonMin - halfOutputCell) << i;
        EXPECT_LE(outerXs[i], lonMax + halfOutputCell) << i;
        EXPECT_GE(outerYs[i], latMin - halfOutputCell) << i;
        EXPECT_LE(outerYs[i], latMax + halfOutputCell) << i;
    }
    // ...and the output is not much larger than the transfer.
    const auto [xLo, xHi] = std::minmax_element(xs.begin(), xs.end());
    const auto [yLo, yHi] = std::minmax_element(ys.begin(), ys.end());
    // The bounds are measured against the cell centres, so the outer half cells count as excess:
    // across 343 columns that is 343 / 342, about 0.3 %. The rest of the 5 % leaves room for
    // rounding to whole output cells.
    EXPECT_LT((lonMax - lonMin) / (*xHi - *xLo), 1.05);
    EXPECT_LT((latMax - latMin) / (*yHi - *yLo), 1.05);
    OCTDestroyCoordinateTransformation(toWgs84);
    OSRDestroySpatialReference(utm);
    OSRDestroySpatialReference(wgs84);
}

// Splits the progress lines into runs, each with the last percentage seen, and requires each run
// to end at 100. phases and last grow together, so the same index means the same run.
TEST(ProgramImport, JsonProgressGivesEachPhaseRisingToAHundred) {
    REQUIRE_REAL_TRANSFER();
    sdts_test::TempDir tmp;
    const auto run = RunProgram({"import", sdts_test::realTransferDir().string(),
                                 (tmp / "out.tif").string(), "--progress=json"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::istringstream lines(run.err);
    std::vector<std::string> phases;
    std::vector<double> last;
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json j = nlohmann::json::parse(line);  // every line is one object
        ASSERT_TRUE(j.contains("phase") && j.contains("percent")) << line;
        const double percent = j["percent"];
        // A new run begins when the phase name changes or the percentage falls. For example,
        // reading 40 followed by reading 30 would close the first run at 40, and the final check
        // for 100 would then fail. The empty test comes first because back() needs an element.
        if (phases.empty() || phases.back() != j["phase"] || percent < last.back()) {
            phases.push_back(j["phase"]);
            last.push_back(percent);
        }
        EXPECT_GE(percent, last.back()) << line;
        EXPECT_LE(percent, 100.0) << line;
        last.back() = percent;
    }
    // The phases seen depend on how often the import was polled: reading comes first (a
    // quick pyramid may pass between two polls).
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), "reading") << run.err;
    for (double l : last)
        EXPECT_EQ(l, 100.0) << run.err;
}

// Breaks copies of the real transfer in three ways: cell module missing, cut within its first
// bytes, and cut near its end. The last one shows the difference --check makes: the header still
// reads well, and only reading the rows finds the damage.
TEST(ProgramInfo, BrokenTransfersAreNamedWithWhatIsWrong) {
    REQUIRE_REAL_TRANSFER();
    sdts_test::TempDir tmp;
    const auto copy = [&](const std::string& name) {
        fs::copy(sdts_test::realTransferDir(), tmp / name);
        // The copies take on the source files' permissions; if those are read-only, cut could not
        // open them for writing.
        for (const auto& e : fs::directory_iterator(tmp / name))
            fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write);
        return tmp / name;
    };
    const auto cut = [](const fs::path& file, size_t bytes) {
        // The content must be read before the stream is opened, because opening with trunc empties
        // the file. The temporary stream closes, and so flushes, at the end of its statement.
        const std::string content = tools_test::ReadFile(file);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content.substr(0, bytes);
    };
    fs::remove(copy("nocells") / "8821CEL0.DDF");
    // One byte less than the 24-byte leader with which an ISO 8211 record begins.
    cut(copy("short") / "8821CEL0.DDF", 23);
    // Long enough for the grid's cells by size, but its last records are gone.
    cut(copy("cut") / "8821CEL0.DDF", 330000);

    // The cells alone take 343 x 471 x 2 = 323106 bytes, so a file of 330000 passes a check by
    // size. The records' own overhead is what pushes the last rows past the cut, from row 462 on.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string error;  // part of the error line; "" when none
    } cases[] = {
        {{"info", (tmp / "nocells").string()},
         1,
         "nocells/8821CEL0.DDF: no such file or directory"},
        {{"info", (tmp / "short").string()},
         1,
         "short/8821CEL0.DDF: too short to be an ISO 8211 module (23 bytes"},
        {{"info", (tmp / "cut").string()}, 0, ""},
        {{"info", (tmp / "cut").string(), "--check"},
         1,
         "cut/8821CEL0.DDF: row 462 of 471 ends early: the file stops at byte 330000"},
        {{"info", (tmp / "cut").string(), "--json", "--check"}, 1, "row 462 of 471"},
        // The import fails there too, and says so in the same words.
        {{"import", (tmp / "cut").string(), (tmp / "cut.tif").string(), "-q"},
         1,
         "cut/8821CEL0.DDF: row 462 of 471 ends early: the file stops at byte 330000"},
        {{"info", sdts_test::realTransferDir().string(), "--check"}, 0, ""},
    };
    for (const Case& c : cases) {
        const auto run = RunProgram(c.args);
        EXPECT_EQ(run.exitStatus, c.status) << c.args[1] << "\n" << run.err;
        // A successful run must keep standard error empty and still report the grid, as text or as
        // JSON depending on the arguments.
        if (c.status == 0) {
            EXPECT_EQ(run.err, "") << c.args[1];
            EXPECT_TRUE(Contains(run.out, "343 x 471 cells") || Contains(run.out, "\"width\""))
                << run.out;
            continue;
        }
        // A failing run prints no partial report, not even with --json, so a script never receives
        // half a result.
        EXPECT_EQ(run.out, "") << c.args[1];
        EXPECT_TRUE(Contains(run.lastErrorLine(), c.error)) << c.error << "\n" << run.err;
    }
    // The failed import of the cut transfer must not leave an output with the rows it had read.
    EXPECT_FALSE(fs::exists(tmp / "cut.tif"));
}

// The output is reached through different disguises: the same path, a symbolic link, a hard link,
// the archive itself, and the name batch derives. Comparing path strings would catch only some of
// them, so the program has to recognise the file behind the name.
TEST(ProgramImport, AnOutputThatIsAnInputFileIsRefusedBeforeAnythingIsWritten) {
    sdts_test::TempDir tmp;
    const fs::path cells = tools_test::WriteTestTransfer(tmp / "t", "SELF", 30, 20);
    const fs::path layer = tmp / "t/SELFLDEF.DDF";
    fs::create_symlink(cells, tmp / "t/link.tif");
    // The hard link lies outside the transfer's directory and has an unrelated name, so nothing
    // but the identity of the file gives it away.
    fs::create_hard_link(layer, tmp / "hard.tif");
    fs::create_symlink("SELFCEL0.DDF", tmp / "t/SELF.tif");  // what batch would name its output
    tools_test::WriteArchive(tmp / "t.tgz", tools_test::EntriesOfDirectory(tmp / "t", "t"));
    const std::string cellsBefore = tools_test::ReadFile(cells);
    const std::string layerBefore = tools_test::ReadFile(layer);
    // Taken after the links are made, so that they belong to the expected names.
    const std::vector<std::string> namesBefore = tools_test::NamesIn(tmp / "t");

    struct Case {
        std::vector<std::string> args;
        std::string input;  // the input file the error line names
    } cases[] = {
        // Names not ending in .tif pass only with --force-name.
        {{"import", cells.string(), cells.string(), "--force-name"}, cells.string()},
        {{"import", (tmp / "t").string(), (tmp / "t/link.tif").string()}, cells.string()},
        {{"import", (tmp / "t/SELFXREF.DDF").string(), (tmp / "hard.tif").string()},
         layer.string()},
        {{"import", (tmp / "t.tgz").string(), (tmp / "t.tgz").string(), "--force-name"},
         (tmp / "t.tgz").string()},
        {{"batch", (tmp / "t").string(), "--out", (tmp / "t").string()}, cells.string()},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // With --overwrite the refusal cannot come from the rule about existing outputs; it has to
        // come from the check against the input files.
        args.push_back("--overwrite");
        const auto run = RunProgram(args);
        EXPECT_EQ(run.exitStatus, 1) << args[2];
        EXPECT_TRUE(Contains(run.err, ": is the input file " + c.input + "; name another output"))
            << run.err;
        // Checked after each case, so damage is pinned to the command that did it, and the next
        // case starts from intact files.
        EXPECT_EQ(tools_test::ReadFile(cells), cellsBefore) << args[2];
        EXPECT_EQ(tools_test::ReadFile(layer), layerBefore) << args[2];
        EXPECT_EQ(tools_test::NamesIn(tmp / "t"), namesBefore) << args[2];
    }
}

TEST(ProgramImport, AMissingOutputDirectoryIsMadeAndAFailedRunTakesItAway) {
    sdts_test::TempDir tmp;
    const fs::path good = tools_test::WriteTestTransfer(tmp / "good", "GOOD", 20, 20);
    const fs::path bad = tools_test::WriteTestTransfer(tmp / "bad", "BAD1", 20, 20, {"DDSH"});
    const auto made = RunProgram({"import", good.string(), (tmp / "new/sub/o.tif").string(), "-q"});
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    // The message names the topmost directory that had to be made, "new" and not "new/sub", and it
    // appears even with -q.
    EXPECT_EQ(made.err, "sdts-import: made the directory " + (tmp / "new").string() + "\n");
    EXPECT_TRUE(fs::is_regular_file(tmp / "new/sub/o.tif"));

    const auto failed = RunProgram({"import", bad.string(), (tmp / "gone/sub/o.tif").string()});
    EXPECT_EQ(failed.exitStatus, 1);
    // Two levels were missing, "gone" and "gone/sub"; testing the upper one shows that both were
    // taken away again.
    EXPECT_FALSE(fs::exists(tmp / "gone")) << failed.err;
}

// Runs the same import twice, changing only the allowed unpacking ratio. The first run must stop
// at the large module and clean up, the second must get past it.
TEST(ProgramImport, AnArchiveIsUnpackedOnlyAsFarAsTheImportReads) {
    sdts_test::TempDir tmp;
    tools_test::WriteTestTransfer(tmp / "q", "QUAD", 40, 30);
    // The entries are collected as plain data because the large module is added separately, by its
    // size: 256 << 20 is 268435456 bytes.
    std::vector<tools_test::ArchiveEntry> entries;
    for (const auto& e : fs::directory_iterator(tmp / "q"))
        entries.push_back({"q/" + e.path().filename().string(), tools_test::ReadFile(e.path())});
    // A statistics module of 256 MiB of zeros in an archive of a few hundred KiB: not
    // unpacked, but decompressed all the same, which counts against the ratio.
    tools_test::WriteArchiveWithZeros(tmp / "q.tar.gz", entries, "q/QUADSTAT.DDF", 256 << 20);
    fs::create_directory(tmp / "tmp");
    ProgramOptions options;
    options.environment = {"TMPDIR=" + (tmp / "tmp").string()};
    const auto refused = RunProgram(
        {"import", (tmp / "q.tar.gz").string(), (tmp / "q.tif").string(), "-q"}, options);
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_TRUE(Contains(refused.lastErrorLine(), "refused: decompressing \"q/QUADSTAT.DDF\""))
        << refused.err;
    // The message has to name the variable that lifts the limit, which the second run then sets.
    EXPECT_TRUE(Contains(refused.lastErrorLine(), "SDTS_IMPORT_MAX_UNPACK_RATIO")) << refused.err;
    EXPECT_FALSE(fs::exists(tmp / "q.tif"));
    EXPECT_TRUE(fs::is_empty(tmp / "tmp"));
    // Allowed to, the import passes over the module without writing it.
    options.environment.push_back("SDTS_IMPORT_MAX_UNPACK_RATIO=100000");
    const auto run = RunProgram(
        {"import", (tmp / "q.tar.gz").string(), (tmp / "q.tif").string(), "-q"}, options);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(ReadBack(tmp / "q.tif").width, 40);
    // Empty after the successful run as well as after the refused one: unpacked modules are
    // removed either way.
    EXPECT_TRUE(fs::is_empty(tmp / "tmp"));
    // info still names the module the import did not need.
    const auto info = RunProgram({"info", (tmp / "q.tar.gz").string()}, options);
    EXPECT_TRUE(Contains(info.out, "QUADSTAT.DDF")) << info.out;
}

// --level: every command writes its tiles at the DEFLATE level asked for (5 when none is) and
// records it; the cells, the compression GDAL reads and the COG layout stay what they were.
TEST(ProgramImport, TheDeflateLevelIsTheOneAskedForAndRecorded) {
    const sdts_test::TempDir tmp;
    ASSERT_EQ(RunProgram({"demo", (tmp / "in").string(), "--size", "500x450"}).exitStatus, 0);
    const std::string source = (tmp / "in" / "DEMOCEL0.DDF").string();
    // recorded is the level expected in the file's metadata. It also names the output and keys the
    // sizes, so it must differ between cases.
    const struct {
        const char* level;  // nullptr: none given
        const char* recorded;
    } cases[] = {{nullptr, "5"}, {"1", "1"}, {"12", "12"}};
    std::map<std::string, uintmax_t> sizes;
    std::vector<float> defaultCells;
    for (const auto& c : cases) {
        const fs::path out = tmp / (std::string("level-") + c.recorded + ".tif");
        std::vector<std::string> args = {"import", source, out.string(), "-q"};
        // With no level given the option is left out altogether, which is what exercises the
        // default of 5.
        if (c.level) args.insert(args.end(), {"--level", c.level});
        const auto run = RunProgram(args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const tools_test::Raster raster = tools_test::ReadRaster(out);
        EXPECT_EQ(raster.item("DEFLATE_LEVEL"), c.recorded);
        EXPECT_EQ(ReadBack(out).compression, "DEFLATE");
        // The first case supplies the reference cells. DEFLATE is lossless, so the other levels
        // must give exactly the same values.
        if (defaultCells.empty()) defaultCells = raster.cells.at(0);
        EXPECT_EQ(raster.cells.at(0), defaultCells) << c.recorded;
        if (cog_test::haveValidator()) {
            std::string report;
            EXPECT_EQ(cog_test::validate(out, report), 0) << report;
        } else {
            // A missing validator is tolerated on a developer's machine, but on CI it fails the
            // test instead of skipping the check silently.
            EXPECT_FALSE(cog_test::onCi()) << "the COG validator is missing";
        }
        sizes[c.recorded] = fs::file_size(out);
    }
    // The recorded item alone would not prove that the level was used; strictly falling file sizes
    // from 1 to 5 to 12 do.
    EXPECT_LT(sizes["12"], sizes["5"]);
    EXPECT_LT(sizes["5"], sizes["1"]);

    // The batch's imports and the mosaic take it too, reprojected or not.
    ASSERT_EQ(RunProgram({"batch", (tmp / "in").string(), "--out", (tmp / "batch").string(), "-q",
                          "--level", "9"})
                  .exitStatus,
              0);
    EXPECT_EQ(tools_test::ReadRaster(tmp / "batch" / "DEMO.tif").item("DEFLATE_LEVEL"), "9");
    // Each command gets a level different from the default and from the others here (9, 2, 11), so
    // a value taken from elsewhere would be noticed.
    ASSERT_EQ(RunProgram({"mosaic", (tmp / "in").string(), "--out", (tmp / "m.tif").string(), "-q",
                          "--level", "2", "--t-srs", "EPSG:4326"})
                  .exitStatus,
              0);
    EXPECT_EQ(tools_test::ReadRaster(tmp / "m.tif").item("DEFLATE_LEVEL"), "2");
    ASSERT_EQ(RunProgram({"import", source, (tmp / "warped.tif").string(), "-q", "--level", "11",
                          "--t-srs", "EPSG:4326"})
                  .exitStatus,
              0);
    EXPECT_EQ(tools_test::ReadRaster(tmp / "warped.tif").item("DEFLATE_LEVEL"), "11");
}

// An existence test that follows links reports a dangling link as absent. The output name must
// therefore be judged by the link itself, both when refusing and when replacing.
TEST(ProgramImport, ADanglingLinkAsTheOutputIsAnExistingNameNeverFollowed) {
    sdts_test::TempDir tmp;
    const fs::path transfer = tools_test::WriteTestTransfer(tmp / "t", "LINK", 20, 20);
    const fs::path link = tmp / "d.tif";
    fs::create_symlink(tmp / "nowhere/made.tif", link);
    // Refused before anything is read or made, as any name that exists.
    const auto refused = RunProgram({"import", transfer.string(), link.string()});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.lastErrorLine(),
              "sdts-import: error: " + link.string() +
                  ": exists already, a symbolic link to nothing; add --overwrite to replace the "
                  "link");
    // No progress line may appear, which shows that the refusal came before the reading began.
    EXPECT_EQ(refused.err.find("reading"), std::string::npos) << refused.err;
    // Replaced, the link itself gives way to the file; its target is never made.
    const auto replaced =
        RunProgram({"import", transfer.string(), link.string(), "--overwrite", "-q"});
    EXPECT_EQ(replaced.exitStatus, 0) << replaced.err;
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(ReadBack(link).width, 20);
    // The link's target lies in a directory that does not exist; had the link been followed, that
    // directory would have been needed first.
    EXPECT_FALSE(fs::exists(tmp / "nowhere"));
}

// Content that is not ISO 8211 under a module's name (a DEM of the old native format) is said
// to be so, naming the file, whether it stands alone or among the other modules.
TEST(ProgramImport, AFileThatIsNoIso8211ModuleIsSaidToBeSo) {
    sdts_test::TempDir tmp;
    const std::string native =
        "OREGON BASIN, WY-24000                                          1     1     1    12";
    fs::create_directories(tmp / "alone");
    std::ofstream(tmp / "alone/8821CEL0.DDF") << native;
    // A complete transfer is written first and its cell module then overwritten, so here the bad
    // file has valid neighbours, while in "alone" it has none.
    tools_test::WriteTestTransfer(tmp / "among", "8821", 20, 20);
    std::ofstream(tmp / "among/8821CEL0.DDF", std::ios::trunc) << native;
    for (const char* dir : {"alone", "among"}) {
        SCOPED_TRACE(dir);
        const fs::path cells = tmp / dir / "8821CEL0.DDF";
        // The module and its directory are both tried as input, and the error must name the cell
        // module either way.
        for (const fs::path& input : {cells, tmp / dir}) {
            const auto run = RunProgram({"import", input.string(), (tmp / "o.tif").string()});
            EXPECT_EQ(run.exitStatus, 1);
            EXPECT_EQ(run.lastErrorLine(), "sdts-import: error: " + cells.string() +
                                               ": not an ISO 8211 file (its first bytes are text)");
        }
        const auto info = RunProgram({"info", cells.string()});
        EXPECT_EQ(info.lastErrorLine(), "sdts-import: error: " + cells.string() +
                                            ": not an ISO 8211 file (its first bytes are text)");
    }
}

// A transfer whose path is longer than the reader takes (511 characters for its path and
// prefix) is read all the same, and every message names it by its own path.
TEST(ProgramImport, PathsUpToTheSystemsLimitWork) {
    sdts_test::TempDir tmp;
    fs::path dir = tmp / "in";
    // Nine levels of 100 characters plus a separator add 9 x 101 = 909 characters. Each name alone
    // stays within the usual limit of 255, so only the total length is unusual.
    for (int i = 0; i < 9; ++i)
        dir /= std::string(100, static_cast<char>('a' + i));
    const fs::path cells = tools_test::WriteTestTransfer(dir, "LONG", 30, 20);
    // Guards the test itself: with a shorter path the reader's limit of 511 would not come into
    // play, and the checks below would prove nothing.
    ASSERT_GT(cells.string().size(), 900u);
    const auto import = RunProgram({"import", dir.string(), (tmp / "o.tif").string(), "-q"});
    EXPECT_EQ(import.exitStatus, 0) << import.err;
    EXPECT_EQ(ReadBack(tmp / "o.tif").width, 30);
    // batch starts at the top and has to find the transfer nine levels down; its output is named
    // after the prefix, not the path.
    const auto batch =
        RunProgram({"batch", (tmp / "in").string(), "--out", (tmp / "out").string(), "-q"});
    EXPECT_EQ(batch.exitStatus, 0) << batch.err;
    EXPECT_TRUE(fs::is_regular_file(tmp / "out/LONG.tif"));
    const auto info = RunProgram({"info", dir.string()});
    EXPECT_TRUE(Contains(info.out, "Transfer:          " + cells.string())) << info.out;
    // A module missing there is named by its path.
    fs::remove(dir / "LONGDDSH.DDF");
    // Writes to a fresh name, since o.tif exists by now and would be refused before the missing
    // module was noticed.
    const auto broken = RunProgram({"import", dir.string(), (tmp / "p.tif").string()});
    EXPECT_EQ(broken.exitStatus, 1);
    EXPECT_EQ(broken.lastErrorLine(), "sdts-import: error: " + (dir / "LONGDDSH.DDF").string() +
                                          ": no such file or directory");
}
