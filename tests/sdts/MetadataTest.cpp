// The transfer's metadata: the real quad's texts, and generated transfers that lack the
// identification module or the vertical attributes, or carry other texts.
#include <gtest/gtest.h>

#include <string>

#include "SdtsTestSupport.h"
#include "common/RealData.h"
#include "sdts/TransferMetadata.h"
#include "sdts/TransferWriter.h"

using sdts_test::Transfer;

namespace {

const char kRealComment[] =
    "National Geodetic Vertical Datum 1929 Vertical Datum Shift = 1.09; always add to convert "
    "from National Geodetic Vertical Datum 1929 to North American Vertical Datum 1988.";

}  // namespace

TEST(TransferMetadata, RealQuad) {
    REQUIRE_REAL_TRANSFER();
    const sdts::TransferMetadata m =
        sdts::ReadTransferMetadata((sdts_test::realTransferDir() / "8821").wstring().c_str());
    EXPECT_EQ(m.title, "OREGON BASIN, WY-24000");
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
}

TEST(TransferMetadata, GeneratedTransfers) {
    struct Case {
        const char* what;
        void (*change)(sdts::TransferParams&);
        const char* title;
        const char* verticalDatum;
        const char* comment;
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
             p.omitModules = {"XREF"};
             p.title = "A QUAD, CO-24000   ";
             p.unit = "FEET";
         },
         "A QUAD, CO-24000", "", "", "ft", "BI16", true},
        {"DDOM's unit when DDSH has none",
         [](sdts::TransferParams& p) {
             p.unit = "DECIMETERS";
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
             p.subfieldTexts = {{"FMT", "BI16 "}};
             p.omitModules = {"DDOM"};
             p.droppedSubfields = {"UNIT"};
         },
         "OREGON BASIN, WY-24000", "NGVD", kRealComment, "", "BI16", false},
        {"texts that are not text",
         [](sdts::TransferParams& p) {
             p.subfieldTypes = {{"TITL", 'I'}, {"VDAT", 'R'}, {"FMT", 'I'}};
         },
         "", "", kRealComment, "m", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transfer t;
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
    EXPECT_SIO_EXCEPTION(sdts::ReadTransferMetadata(nullptr), sio_Exception::cannot_open,
                         "Couldn't open file ");
}
