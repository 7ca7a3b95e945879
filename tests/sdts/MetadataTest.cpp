// The transfer's metadata: the real quad's texts and quality report, generated transfers that
// lack the identification module, the vertical attributes or the quality modules, or carry
// other texts; the facts read from the quality texts and the shift read from the comment.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SdtsTestSupport.h"
#include "common/RealData.h"
#include "sdts/TransferMetadata.h"
#include "sdts/writer/TransferWriter.h"

#include <map>

using sdts_test::Transfer;

namespace {

// Checks that a transfer's descriptive texts come back as stored, and that the facts derived from
// them are read correctly. Most tests set the params of a generated Transfer, write it with
// writeSmallGrid and read it back through ReadTransferMetadata, so the params must be complete
// before the write. The quality facts and the vertical shift are also tested straight from
// strings, without a file. The comment below serves as expected text for both the real and the
// generated transfers, and as input for the shift test.
const char kRealComment[] =
    "National Geodetic Vertical Datum 1929 Vertical Datum Shift = 1.09; always add to convert "
    "from National Geodetic Vertical Datum 1929 to North American Vertical Datum 1988.";

}  // namespace

TEST(TransferMetadata, RealQuad) {
    REQUIRE_REAL_TRANSFER();
    // The argument is the directory joined with the base name "8821", not the name of a file. The
    // temporary wide string lives until the call returns, which is long enough because the result
    // is held by value.
    const sdts::TransferMetadata m =
        sdts::ReadTransferMetadata((sdts_test::realTransferDir() / "8821").wstring().c_str());
    EXPECT_EQ(m.title, "OREGON BASIN, WY-24000");
    // The run of blanks after "LAT::" is part of the stored text and has to survive the reading.
    EXPECT_EQ(m.datasetId, "LAT::   44 22 30.0000 N LONG:: -108 52 30.0000 W SCALE:: 24000");
    EXPECT_EQ(m.dataStructure, "DEM");
    EXPECT_EQ(m.mapDate, "1997");
    EXPECT_EQ(m.creationDate, "2001820");
    EXPECT_EQ(m.verticalDatum, "NGVD");
    EXPECT_EQ(m.verticalComment, kRealComment);
    EXPECT_EQ(m.bandDescription, "ELEVATION");
    EXPECT_EQ(m.schemaUnit, "METERS");
    EXPECT_EQ(m.domainUnit, "METERS");
    EXPECT_EQ(m.unitType(), "m");
    EXPECT_EQ(m.cellFormat, "BI16");
    EXPECT_TRUE(m.cellFormatConverted);
    // The optionals are compared without tolerance, so "1.09" in the comment must parse to the
    // same double as the literal.
    EXPECT_EQ(m.verticalShift, std::optional<double>(1.09));

    // The quality report: each module's records in order, joined by newlines, as written.
    const sdts::QualityReport& q = m.quality;
    // rfind with position 0 tests for a prefix: it can match at the start or give npos, without
    // scanning the long text. The odd wording "part ofa mass" is in the data and must stay as it
    // is.
    EXPECT_EQ(q.lineage.rfind("CONVERSION TO SDTS: This DEM was converted to SDTS Raster "
                              "Profile as\npart ofa mass conversion",
                              0),
              0u)
        << q.lineage.substr(0, 100);
    // The expected piece spans several lines, so it fails if records are reordered or joined by
    // anything but a single newline.
    EXPECT_NE(q.lineage.find("subdued or filtered out altogether.\nDEM CELL NAME: OREGON BASIN, "
                             "WY-24000\nPROCESS CODE 2: Manual profile GRIDEM simple bilinear\n"),
              std::string::npos);
    const std::string lastLines =
        "An elevation matrix is analyzed in\nsuspect areas and corrected as required.";
    // Comparing the very end also shows that no newline follows the last record. The lineage must
    // be at least as long as lastLines, as the unsigned difference would otherwise wrap and substr
    // would throw.
    EXPECT_EQ(q.lineage.substr(q.lineage.size() - lastLines.size()), lastLines);
    EXPECT_NE(q.positionalAccuracy.find("ACCURACY: RMSE of the DEM data relative to the file's "
                                        "datum\n(x,y,z) is (0, 0, 1); accuracy"),
              std::string::npos);
    // The double blank and the blank before the newline are expected back, so the report's lines
    // are not trimmed.
    EXPECT_EQ(q.attributeAccuracy,
              "No Attribute Accuracy to report.  See Positional Accuracy module, \nbecause the "
              "cell values are elevation measurements.");
    EXPECT_EQ(q.logicalConsistency.rfind(
                  "EDGE MATCH STATUS: West(1), North(3), East(3), South(3).\n\nEdge matching", 0),
              0u);
    EXPECT_EQ(q.completeness.rfind("VOID AREAS: No void areas.\nThe 7.5-minute series DEMS", 0),
              0u);
    EXPECT_EQ(q.demLevel, "1");
    // The third number of "(0, 0, 1)" is the vertical one, hence 1.0.
    EXPECT_EQ(q.verticalRmse, std::optional<double>(1.0));
    // The fact is reworded from the report: "West(1), North(3)" becomes "West 1, North 3".
    EXPECT_EQ(q.edgeMatch, "West 1, North 3, East 3, South 3");
}

// Written by the transfer writer: the modules' records come back in order; a transfer without
// them has an empty report; texts that state nothing leave the facts unset.
TEST(TransferMetadata, GeneratedQualityReports) {
    struct Case {
        const char* what;
        // Module name to its records, in the order they are written. Two DQHL records "DEM CELL
        // NAME: A QUAD" and "DEM LEVEL-2" come back as one lineage with a newline between them.
        std::map<std::string, std::vector<std::string>> texts;
        const char* lineage;
        const char* level;
        // nullopt means that no error is stated, which differs from a stated error of 0.
        std::optional<double> rmse;
        const char* edges;
    } cases[] = {
        {"none", {}, "", "", std::nullopt, ""},
        {"as the USGS writes them",
         {{"DQHL", {"DEM CELL NAME: A QUAD", "DEM LEVEL-2"}},
          {"DQPA",
           {"ACCURACY: RMSE of the DEM data relative to the file's datum\n(x,y,z) is "
            "(0, 0, 7); accuracy has been calculated"}},
          {"DQLC", {"EDGE MATCH STATUS: West(0), North(2), East(4), South(1).\n\nEdge"}}},
         "DEM CELL NAME: A QUAD\nDEM LEVEL-2",
         "2",
         7.0,
         "West 0, North 2, East 4, South 1"},
        {"texts that state none of it",
         {{"DQHL", {"CONVERSION TO SDTS"}},
          {"DQPA", {"ACCURACY: not computed"}},
          {"DQLC", {"NULL SCHEME: ..."}}},
         "CONVERSION TO SDTS",
         "",
         std::nullopt,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Transfer for each case keeps the params of one case out of the next.
        Transfer t;
        t.params.qualityTexts = c.texts;
        sdts_test::writeSmallGrid(t);
        const sdts::TransferMetadata m = sdts::ReadTransferMetadata(t.pathAndBase().c_str());
        EXPECT_EQ(m.quality.lineage, c.lineage);
        EXPECT_EQ(m.quality.demLevel, c.level);
        EXPECT_EQ(m.quality.verticalRmse, c.rmse);
        EXPECT_EQ(m.quality.edgeMatch, c.edges);
        EXPECT_EQ(m.title, "OREGON BASIN, WY-24000") << "the other texts as before";
    }
}

// The facts as the texts state them, in the forms the USGS files use and a few beside.
TEST(TransferMetadata, QualityFacts) {
    // Three input texts, then the three facts expected from them. The level may follow a hyphen,
    // blanks or a colon, in either letter case. The lineage is preferred: with "dem level: 3"
    // there and "DEM LEVEL 1" in the positional text, the result is "3".
    struct Case {
        const char* lineage;
        const char* positional;
        const char* logical;
        const char* level;
        // Needs all three numbers: "( 0, 0, 2.5 )" gives 2.5, while "(1, 2)" has no third one and
        // leaves the value unset.
        std::optional<double> rmse;
        // A side without a number is left out, so "West(1), North(x)" yields "West 1".
        const char* edges;
    } cases[] = {
        {"DEM LEVEL-1", "", "", "1", std::nullopt, ""},
        {"", "DEM LEVEL  2 means: ...", "", "2", std::nullopt, ""},
        {"dem level: 3", "DEM LEVEL 1 means", "", "3", std::nullopt, ""},
        {"DEM LEVEL means nothing here", "", "", "", std::nullopt, ""},
        // The RMSE said of the DEM data wins over that of the datum.
        {"",
         "RMSE of file's datum relative to absolute datum (x,y,z) is (0, 0, 0)\nRMSE of the "
         "DEM data relative to the file's datum (x, y, z) is ( 0, 0, 2.5 )",
         "", "", 2.5, ""},
        {"", "(x,y,z) is (1, 2)", "", "", std::nullopt, ""},
        {"", "", "EDGE MATCH STATUS:West(1),North(3)", "", std::nullopt, "West 1, North 3"},
        {"", "", "EDGE MATCH STATUS: West(1), North(x)", "", std::nullopt, "West 1"},
        {"", "", "EDGE MATCH STATUS: none", "", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lineage) + " | " + c.positional + " | " + c.logical);
        sdts::QualityReport q;
        q.lineage = c.lineage;
        q.positionalAccuracy = c.positional;
        q.logicalConsistency = c.logical;
        // Fills the facts in the same object from its texts, so the texts have to be assigned
        // first.
        sdts::ParseQualityFacts(q);
        EXPECT_EQ(q.demLevel, c.level);
        EXPECT_EQ(q.verticalRmse, c.rmse);
        EXPECT_EQ(q.edgeMatch, c.edges);
    }
}

TEST(TransferMetadata, TheShiftTheCommentStates) {
    // The number must follow the phrase and a "=" or ":". The years in the real comment are
    // therefore not taken for the shift, and a missing separator or number gives nullopt, not 0.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {kRealComment, 1.09},
        {"vertical datum shift: -0.25 m", -0.25},
        {"Vertical Datum Shift = ", std::nullopt},
        {"Vertical Datum Shift 1.09", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [comment, shift] : cases)
        EXPECT_EQ(sdts::VerticalShiftIn(comment), shift) << comment;
}

TEST(TransferMetadata, GeneratedTransfers) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(sdts::TransferParams&);
        const char* title;
        const char* verticalDatum;
        const char* comment;
        // Known units are shortened, as METERS to "m"; FATHOMS comes back unchanged, and no unit
        // gives an empty text.
        const char* unitType;
        const char* format;
        bool converted;
    };
    const Case cases[] = {
        {"as the real quad", [](sdts::TransferParams&) {}, "OREGON BASIN, WY-24000", "NGVD",
         kRealComment, "m", "BI16", true},
        {"no IDEN", [](sdts::TransferParams& p) { p.omitModules = {"IDEN"}; }, "", "NGVD",
         kRealComment, "m", "BI16", true},
        {"no vertical attributes", [](sdts::TransferParams& p) { p.verticalAttributes = false; },
         "OREGON BASIN, WY-24000", "", kRealComment, "m", "BI16", true},
        {"no XREF, trailing blanks, feet",
         [](sdts::TransferParams& p) {
             // Without this module both the vertical datum and its comment are expected empty.
             p.omitModules = {"XREF"};
             p.title = "A QUAD, CO-24000   ";
             p.unit = "FEET";
         },
         "A QUAD, CO-24000", "", "", "ft", "BI16", true},
        {"DDOM's unit when DDSH has none",
         [](sdts::TransferParams& p) {
             p.unit = "DECIMETERS";
             // Takes the unit out of DDSH while DDOM still states it, so "dm" can come only from
             // the fallback.
             p.droppedSubfields = {"UNIT"};
         },
         "OREGON BASIN, WY-24000", "NGVD", kRealComment, "dm", "BI16", true},
        {"other unit, a format the header does not name",
         [](sdts::TransferParams& p) {
             p.unit = "FATHOMS";
             p.format = sdts::CellFormat::BUI16;
         },
         "OREGON BASIN, WY-24000", "NGVD", kRealComment, "FATHOMS", "BUI16", true},
        {"a format the import does not read, no unit",
         [](sdts::TransferParams& p) {
             // The trailing blank is gone from the reported format, yet the cells count as not
             // converted; the reported text alone does not decide that.
             p.subfieldTexts = {{"FMT", "BI16 "}};
             p.omitModules = {"DDOM"};
             p.droppedSubfields = {"UNIT"};
         },
         "OREGON BASIN, WY-24000", "NGVD", kRealComment, "", "BI16", false},
        {"texts that are not text",
         [](sdts::TransferParams& p) {
             // Stores these subfields as numbers. They are expected to read as empty without an
             // exception, while the comment and the unit still come back.
             p.subfieldTypes = {{"TITL", 'I'}, {"VDAT", 'R'}, {"FMT", 'I'}};
         },
         "", "", kRealComment, "m", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transfer t;
        // Must run before the write. writeSmallGrid then sets the origin and the size itself, so a
        // change to those would be lost.
        c.change(t.params);
        sdts_test::writeSmallGrid(t);
        const sdts::TransferMetadata m = sdts::ReadTransferMetadata(t.pathAndBase().c_str());
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.verticalDatum, c.verticalDatum);
        EXPECT_EQ(m.verticalComment, c.comment);
        EXPECT_EQ(m.unitType(), c.unitType);
        EXPECT_EQ(m.cellFormat, c.format);
        EXPECT_EQ(m.cellFormatConverted, c.converted);
    }
    // A null path is reported as a file that cannot be opened, with no name after the message.
    EXPECT_SIO_EXCEPTION(sdts::ReadTransferMetadata(nullptr), sio_Exception::cannot_open,
                         "Couldn't open file ");
}
