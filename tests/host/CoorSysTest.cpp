// Coordinate systems: MapInfo clauses, systems typed by a user, their compatibility, and the
// compound systems of a grid's horizontal system and the vertical one of its heights.
#include <gtest/gtest.h>

#include <ogr_spatialref.h>

#include "base/ZlIncorrectCoorSysException.h"
#include "engine/grid/Heights.h"
#include "engine/services/RasterReadBack.h"
#include "host/CoorSys.h"
#include "host/CoorSysDisplayName.h"
#include "host/GeoCoorSys.h"
#include "host/MapInfoPrjConvertor.h"
#include "host/MapSystem.h"
#include "host/PrjCoorSys.h"
#include "host/Projection.h"
#include "host/ReprojectionNet.h"
#include "tests/common/TempDir.h"
#include "tests/host/HostTestSupport.h"

using namespace host_test;

namespace {

// Cuts spaces, tabs and newlines off both ends. With "\t32613\n", begin is 1 and end is 5, so
// substr(1, 5) gives "32613". Text that is empty or all blanks has no first character to find, and
// the npos test must catch it before substr, which throws when asked to start at npos.
std::string trimmedCopy(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\n");
    const size_t end = text.find_last_not_of(" \t\n");
    return begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
}

// Only the datum number and the central meridian vary; origin latitude 0, scale 0.9996, false
// easting 500000 and false northing 0 stay fixed, which makes each result a northern UTM zone in
// metres. utmClause(74, -105) gives CoordSys Earth Projection 8,74,"m",-105, 0, 0.9996, 500000, 0.
// The default of -111 is the meridian of zone 12.
std::string utmClause(int datum, int centralMeridian = -111) {
    return "CoordSys Earth Projection 8," + std::to_string(datum) + ",\"m\"," +
           std::to_string(centralMeridian) + ", 0, 0.9996, 500000, 0";
}

// A small store at path on the system geo and prj, with the vertical system's EPSG code (0:
// none), closed; false when it cannot be made.
bool writeSystemStore(const std::filesystem::path& path, GeoCoorSys& geo, PrjCoorSys& prj,
                      int vertical = 0) {
    const GridLayout grid = utmGrid(4, 3);
    auto store = makeStore(path, grid);
    if (!store) return false;
    // The heights are one constant because the callers look only at the coordinate system that
    // comes back from the file.
    fillStore(*store, grid, [](uint32_t, uint32_t) { return 1.0f; });
    // Both records are handed over even for a geographic system; prj is then empty, and that
    // emptiness is what marks the system as having no projection.
    store->putCoorSystem(&geo);
    store->putProjection(&prj);
    store->putVerticalSystem(vertical);
    // The store is a local, so it is released on return. Callers open the same path right
    // afterwards and depend on the file being complete by then.
    return true;
}

TEST(MapInfoClauseTest, ImportClauseIsNad27Utm12EquivalentToEpsg26712) {
    GeoCoorSys geo;
    PrjCoorSys prj;
    ASSERT_TRUE(MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, kUtm12Nad27, ""));
    EXPECT_EQ(prj.GetName(), "NAD27 / UTM zone 12N");
    EXPECT_EQ(geo.GetName(), "NAD27");
    // Equal names do not prove equal parameters, so the WKT of both records is also compared with
    // the EPSG definitions.
    EXPECT_TRUE(sameSystem(epsg(26712), prj.GetWkt()));
    EXPECT_TRUE(sameSystem(epsg(4267), geo.GetWkt()));
}

// The clauses the header reader writes for UTM zones on datums with EPSG systems are read
// through their EPSG code: the same systems, name and identity, as reading the clause itself
// and looking for its EPSG equivalent gives.
TEST(MapInfoClauseTest, UtmClausesGiveTheSystemsTheClausesThemselvesGive) {
    for (int datum : {62, 74, 103, 104}) {
        for (int zone : {1, 10, 12, 13, 22, 23, 24, 31, 60}) {
            // A UTM zone is 6 degrees wide and zone 1 is centred on -177, hence zone * 6 - 183:
            // zone 12 gives -111, zone 31 gives 3 and zone 60 gives 177.
            const std::string clause = utmClause(datum, zone * 6 - 183);
            SCOPED_TRACE(clause);
            GeoCoorSys geo;
            PrjCoorSys prj;
            ASSERT_TRUE(MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, clause, ""));
            // The reference result is built with GDAL alone: read the clause, list the registered
            // systems that resemble it, and take over the first EPSG one that is truly equivalent.
            // If there is none, slow stays as the clause gave it.
            OGRSpatialReference slow;
            ASSERT_EQ(slow.importFromMICoordSys(clause.c_str()), OGRERR_NONE);
            int count = 0;
            int* confidence = nullptr;
            // The returned array and the confidence list both belong to the caller and are freed
            // separately below. The matches are ranked candidates, not proven equals, so each one
            // still has to pass IsSame.
            OGRSpatialReferenceH* matches = slow.FindMatches(nullptr, &count, &confidence);
            // EPSG defines its geographic systems with latitude first, while a clause is read with
            // longitude first. Without these criteria that difference in axis order alone could
            // make an otherwise equal system count as different. The list must end in a null
            // pointer.
            const char* criteria[] = {"CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS",
                                      "IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", nullptr};
            for (int i = 0; i < count; ++i) {
                const auto* match = OGRSpatialReference::FromHandle(matches[i]);
                const char* authority = match->GetAuthorityName(nullptr);
                if (authority && EQUAL(authority, "EPSG") && slow.IsSame(match, criteria)) {
                    // The match is copied by value, so slow remains valid after the array that
                    // owns the match is freed.
                    slow = *match;
                    break;
                }
            }
            OSRFreeSRSArray(matches);
            CPLFree(confidence);
            EXPECT_TRUE(sameSystem(slow, prj.GetWkt()));
            // The code is null when no match replaced slow, and the host must then report 0 as its
            // EPSG code. The systems themselves are compared in either case.
            const char* code = slow.GetAuthorityCode(nullptr);
            EXPECT_EQ(prj.GetEpsgCode(), code ? std::atoi(code) : 0);
            // Without an EPSG equivalent the host names the system itself.
            if (code) {
                EXPECT_EQ(prj.GetName(), slow.GetName());
            }
        }
    }
}

struct DatumCase {
    int datum;
    const char* geographicName;
    const char* projectionName;
    const char* datumName;  // as GDAL names it
};

// The fixture holds no state; it exists to bind DatumCase as the parameter type of the tests
// below.
class MapInfoDatumTest : public ::testing::TestWithParam<DatumCase> {};

// Every datum number the header reader produces gives a usable system that can be brought
// into WGS 84.
TEST_P(MapInfoDatumTest, DatumNumberIsReadAndReachesWgs84) {
    const DatumCase& d = GetParam();
    GeoCoorSys geo;
    PrjCoorSys prj;
    // The meridian -105 belongs to zone 13, since (-105 + 183) / 6 = 13, which is why each
    // expected projection name ends in "UTM zone 13N".
    ASSERT_TRUE(MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, utmClause(d.datum, -105), ""));
    OGRSpatialReference srs;
    ASSERT_EQ(srs.importFromWkt(prj.GetWkt().c_str()), OGRERR_NONE);
    // The datum is read from the WKT rather than from the record's name, so a wrong datum under a
    // right name is still noticed.
    EXPECT_STREQ(srs.GetAttrValue("DATUM"), d.datumName);
    EXPECT_EQ(srs.GetProjParm(SRS_PP_CENTRAL_MERIDIAN), -105.0);
    EXPECT_EQ(geo.GetName(), d.geographicName);
    EXPECT_EQ(prj.GetName(), d.projectionName);

    MapSystem wgs84 = MakeMapSystem("EPSG:4326");
    // Passing null for the target projection makes the target geographic. A result of 0 means that
    // both sides are usable, a transformation exists and the systems differ; that holds for datum
    // 104 too, because a projected system is not the same as its geographic base.
    EXPECT_EQ(ReprojectionNet::Compatibility(
                  &geo, &prj, ReprojectionNet::CoorSysToU(wgs84.coorSys.get()), nullptr),
              0u);
}

// The last argument names each instance after its datum, such as datum62. GoogleTest requires
// these names to be unique and to consist of letters, digits and underscores, so a datum number
// may appear only once in the list.
INSTANTIATE_TEST_SUITE_P(
    HeaderDatums, MapInfoDatumTest,
    ::testing::Values(
        DatumCase{62, "NAD27", "NAD27 / UTM zone 13N", "North_American_Datum_1927"},
        DatumCase{74, "NAD83", "NAD83 / UTM zone 13N", "North_American_Datum_1983"},
        // No EPSG system is equivalent: named as the EPSG registry names such systems.
        DatumCase{101, "WGS 60", "WGS 60 / UTM zone 13N", "WGS_60"},
        DatumCase{102, "WGS 66", "WGS 66 / UTM zone 13N", "World_Geodetic_System_1966"},
        DatumCase{103, "WGS 72", "WGS 72 / UTM zone 13N", "World_Geodetic_System_1972"},
        DatumCase{104, "WGS 84", "WGS 84 / UTM zone 13N", "WGS_1984"}),
    [](const auto& info) { return "datum" + std::to_string(info.param.datum); });

// The name a transfer's description shows is the one its written file reads back with, for every
// datum the header reader produces, in a GeoTIFF made the way the import makes it.
TEST(DisplayNameTest, ClauseNameIsTheNameTheFileReadsBackWith) {
    // The EPSG code is part of the name only where an equivalent system exists. Datum 102 shows
    // both sides of this: its UTM system has no code, while its geographic system is EPSG:4760.
    const struct {
        std::string clause;
        const char* name;
    } cases[] = {
        {kUtm12Nad27, "NAD27 / UTM zone 12N (EPSG:26712)"},
        {utmClause(74, -105), "NAD83 / UTM zone 13N (EPSG:26913)"},
        {utmClause(101, -105), "WGS 60 / UTM zone 13N"},
        {utmClause(102, -105), "WGS 66 / UTM zone 13N"},
        {utmClause(103, -105), "WGS 72 / UTM zone 13N (EPSG:32213)"},
        {utmClause(104, -105), "WGS 84 / UTM zone 13N (EPSG:32613)"},
        {"CoordSys Earth Projection 1, 104", "WGS 84 (EPSG:4326)"},
        {"CoordSys Earth Projection 1, 102", "WGS 66 (EPSG:4760)"},
        {"CoordSys Earth Projection 1, 101", "WGS 60"},
    };
    sdts_test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clause);
        GeoCoorSys geo;
        PrjCoorSys prj;
        ASSERT_TRUE(MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, c.clause, ""));
        EXPECT_EQ(CoorSysDisplayName(geo, prj), c.name);

        // One path serves all cases, so each round writes over the file of the round before.
        const auto path = dir / "named.tif";
        ASSERT_TRUE(writeSystemStore(path, geo, prj));
        engine::RasterFileInfo info;
        ASSERT_TRUE(engine::ReadRasterFileInfo(wide(path), info));
        // Both the name built from the records and the name read from the file are held against
        // the same literal, which ties them to each other as well.
        EXPECT_EQ(info.crsName, c.name);
    }
    // Two empty records give an empty name rather than a placeholder.
    EXPECT_EQ(CoorSysDisplayName(GeoCoorSys(), PrjCoorSys()), "");
}

// The vertical system of each datum and unit, and the file a store writes with it: GDAL reads
// it back as the compound of the two (its horizontal and vertical EPSG codes, the vertical
// unit), the name the program shows is built from both, and without a vertical system the
// file keeps the horizontal one alone.
TEST(CompoundSystemTest, GdalReadsTheHeightsSystemBack) {
    EXPECT_EQ(engine::MetresPerUnit("m"), 1.0);
    // The foot here is the US survey foot, 1200 / 3937 or about 0.3048006 m, not the international
    // foot of 0.3048 m. Over a height of 4000 m the two differ by about 8 mm.
    EXPECT_EQ(engine::MetresPerUnit("ft"), 1200.0 / 3937.0);
    EXPECT_EQ(engine::MetresPerUnit("dm"), 0.1);
    // A unit that is not recognised gives 0, so a caller has to test for 0 before scaling or
    // dividing by the result.
    EXPECT_EQ(engine::MetresPerUnit("FATHOMS"), 0.0);
    // Code 0 means no vertical system. It results from a datum without a system in that unit, even
    // though "dm" itself is a known unit, and from an unknown datum whatever the unit.
    EXPECT_EQ(engine::VerticalSystemCode(engine::VerticalDatum::kNgvd29, "dm"), 0);
    EXPECT_EQ(engine::VerticalSystemCode(engine::VerticalDatum::kUnknown, "m"), 0);
    const struct {
        std::string clause;
        engine::VerticalDatum datum;
        const char* unit;
        int vertical;           // the code engine::VerticalSystemCode gives
        int horizontal;         // the horizontal part's EPSG code read back (0: none)
        double verticalMetres;  // the vertical axis' unit
        const char* name;
    } cases[] = {
        {kUtm12Nad27, engine::VerticalDatum::kNgvd29, "m", 7968, 26712, 1.0,
         "NAD27 / UTM zone 12N (EPSG:26712) + NGVD29 height (m) (EPSG:7968)"},
        {utmClause(74, -105), engine::VerticalDatum::kNgvd29, "ft", 5702, 26913, 1200.0 / 3937.0,
         "NAD83 / UTM zone 13N (EPSG:26913) + NGVD29 height (ftUS) (EPSG:5702)"},
        {utmClause(74, -105), engine::VerticalDatum::kNavd88, "m", 5703, 26913, 1.0,
         "NAD83 / UTM zone 13N (EPSG:26913) + NAVD88 height (EPSG:5703)"},
        {utmClause(74, -105), engine::VerticalDatum::kNavd88, "ft", 6360, 26913, 1200.0 / 3937.0,
         "NAD83 / UTM zone 13N (EPSG:26913) + NAVD88 height (ftUS) (EPSG:6360)"},
        {utmClause(102, -105), engine::VerticalDatum::kNavd88, "m", 5703, 0, 1.0,
         "WGS 66 / UTM zone 13N + NAVD88 height (EPSG:5703)"},
        {"CoordSys Earth Projection 1, 104", engine::VerticalDatum::kNgvd29, "m", 7968, 4326, 1.0,
         "WGS 84 (EPSG:4326) + NGVD29 height (m) (EPSG:7968)"},
        {kUtm12Nad27, engine::VerticalDatum::kUnknown, "m", 0, 26712, 0.0,
         "NAD27 / UTM zone 12N (EPSG:26712)"},
    };
    sdts_test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int vertical = engine::VerticalSystemCode(c.datum, c.unit);
        EXPECT_EQ(vertical, c.vertical);
        GeoCoorSys geo;
        PrjCoorSys prj;
        ASSERT_TRUE(MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, c.clause, ""));
        const auto path = dir / "compound.tif";
        ASSERT_TRUE(writeSystemStore(path, geo, prj, vertical));
        Dataset ds = openTiff(path);
        ASSERT_TRUE(ds);
        const OGRSpatialReference* srs =
            OGRSpatialReference::FromHandle(GDALGetSpatialRef(ds.get()));
        ASSERT_TRUE(srs);
        // A file is compound exactly when a vertical code was given. IsCompound returns an int, so
        // it is turned into a bool before the comparison.
        EXPECT_EQ(srs->IsCompound() != 0, c.vertical != 0);
        // The horizontal code sits on a different WKT node for each kind of system: PROJCS for a
        // projected one, GEOGCS when the projection record is empty. Asking for PROJCS on a
        // geographic system would find nothing.
        const char* horizontal = srs->GetAuthorityCode(prj.IsEmpty() ? "GEOGCS" : "PROJCS");
        EXPECT_EQ(horizontal ? std::atoi(horizontal) : 0, c.horizontal);
        // The row with the unknown datum skips this block, so its verticalMetres of 0.0 is never
        // compared.
        if (c.vertical != 0) {
            const char* code = srs->GetAuthorityCode("VERT_CS");
            EXPECT_EQ(code ? std::atoi(code) : 0, c.vertical);
            // The unit has been through the file and back, so it is compared with a small
            // tolerance instead of exactly.
            EXPECT_NEAR(srs->GetTargetLinearUnits("VERT_CS"), c.verticalMetres, 1e-12);
        }
        // The dataset is closed before the same path is opened again here and rewritten in the
        // next round. It also owns srs, so that pointer must not be used after this line.
        ds.reset();
        engine::RasterFileInfo info;
        ASSERT_TRUE(engine::ReadRasterFileInfo(wide(path), info));
        EXPECT_EQ(info.crsName, c.name);
    }
}

TEST(MapInfoClauseTest, UnreadableClausesAreRefusedAndLeaveTheRecordsAlone) {
    const char* clauses[] = {
        "", "hello", "CoordSys garbage",
        "CoordSys Earth Projection 8,62",  // parameters missing: scale factor 0
    };
    for (const char* clause : clauses) {
        SCOPED_TRACE(clause);
        GeoCoorSys geo;
        PrjCoorSys prj;
        // The records are filled with a known system first. A refused clause that cleared them, or
        // changed one of the two before failing, would then show in the names checked below.
        ASSERT_TRUE(MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, kUtm12Nad27, ""));
        EXPECT_FALSE(MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, clause, ""));
        EXPECT_EQ(prj.GetName(), "NAD27 / UTM zone 12N");
        EXPECT_EQ(geo.GetName(), "NAD27");
    }
}

TEST(MapInfoClauseTest, ClauseWithoutProjectionEmptiesTheProjection) {
    GeoCoorSys geo;
    PrjCoorSys prj;
    // Starting from a UTM system proves that the geographic clause really clears the projection.
    // With a fresh record the final check would pass even if the projection were left untouched.
    ASSERT_TRUE(MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, kUtm12Nad27, ""));
    ASSERT_TRUE(
        MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, "CoordSys Earth Projection 1, 104", ""));
    EXPECT_EQ(geo.GetName(), "WGS 84");
    EXPECT_TRUE(prj.IsEmpty());
}

struct UserTextCase {
    const char* text;
    const char* geographicName;
    const char* projectionName;  // "" for a geographic system
    int epsgCode;
};

// Binds UserTextCase to the parameterised test; the fixture has no state of its own.
class MakeMapSystemTest : public ::testing::TestWithParam<UserTextCase> {};

TEST_P(MakeMapSystemTest, UserTextGivesHandlesWithReadableNames) {
    const UserTextCase& u = GetParam();
    const MapSystem system = MakeMapSystem(u.text);
    // The handles are asserted before they are used, because a null one would otherwise be
    // dereferenced on the next line.
    ASSERT_TRUE(system.coorSys);
    EXPECT_EQ(system.coorSys->GetName(), u.geographicName);
    // An empty projectionName marks a geographic case. The projection handle must then be null,
    // and the EPSG system is compared with the geographic record instead of the projected one.
    if (*u.projectionName) {
        ASSERT_TRUE(system.projection);
        EXPECT_EQ(system.projection->GetName(), u.projectionName);
        EXPECT_TRUE(sameSystem(epsg(u.epsgCode), system.projection->GetPrjCoorSys().GetWkt()));
    } else {
        EXPECT_FALSE(system.projection);
        EXPECT_TRUE(sameSystem(epsg(u.epsgCode), system.coorSys->GetGeoCoorSys().GetWkt()));
    }
}

// exportToWkt allocates the text, and the caller has to release it with CPLFree. It is copied into
// a std::string first so that the result outlives the buffer.
std::string wktOf(int code) {
    OGRSpatialReference srs = epsg(code);
    char* text = nullptr;
    srs.exportToWkt(&text);
    std::string out = text;
    CPLFree(text);
    return out;
}

// UserTextCase keeps plain pointers, so the text behind them must live as long as the test cases
// do. These strings are therefore at namespace scope and not temporaries inside the instantiation.
const std::string kWkt26712 = wktOf(26712);
// The added blanks and newline imitate pasted text and check that a clause is recognised in spite
// of them.
const std::string kPrettyClause = "  " + kUtm12Nad27 + "\n";

// The inputs cover each accepted form: an EPSG code, also in lower case and padded with blanks, a
// PROJ string, WKT and a MapInfo clause. Different forms of one system must end in the same names
// and the same EPSG definition.
INSTANTIATE_TEST_SUITE_P(
    Inputs, MakeMapSystemTest,
    ::testing::Values(UserTextCase{"EPSG:4326", "WGS 84", "", 4326},
                      UserTextCase{"  epsg:4326 ", "WGS 84", "", 4326},
                      UserTextCase{"EPSG:26912", "NAD83", "NAD83 / UTM zone 12N", 26912},
                      UserTextCase{"+proj=longlat +datum=WGS84 +no_defs", "WGS 84", "", 4326},
                      UserTextCase{"+proj=utm +zone=12 +datum=WGS84 +units=m +no_defs", "WGS 84",
                                   "WGS 84 / UTM zone 12N", 32612},
                      UserTextCase{kWkt26712.c_str(), "NAD27", "NAD27 / UTM zone 12N", 26712},
                      UserTextCase{kPrettyClause.c_str(), "NAD27", "NAD27 / UTM zone 12N", 26712}));

TEST(MakeMapSystemTest, UnreadableTextThrowsWithTheText) {
    const char* texts[] = {"",         "   ",         "EPSG:999999",
                           "nonsense", "/etc/passwd", "CoordSys garbage",
                           "EPSG:5703" /* vertical only */};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        try {
            MakeMapSystem(text);
            // Reached only when the call returned without throwing. ADD_FAILURE records this and
            // lets the loop go on, so one accepted text does not hide the results of the others.
            ADD_FAILURE() << "no exception";
        } catch (const ZlIncorrectCoorSysException& e) {
            // The exception carries the text just as the user typed it, so "   " keeps its three
            // blanks, and the message shows it between quotes. For empty text the search is for
            // two quotes in a row.
            EXPECT_EQ(e.text(), text);
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + text + "\""),
                      std::string::npos);
            EXPECT_FALSE(e.detail().empty());
        }
    }
}

// What a user may name as the target, and what is refused with which reason.
TEST(MakeMapSystemTest, BareNumbersAreEpsgCodes) {
    const struct {
        const char* text;
        const char* name;
    } cases[] = {{"4326", "WGS 84"},
                 {" 26912 ", "NAD83 / UTM zone 12N"},
                 {"\t32613\n", "WGS 84 / UTM zone 13N"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const MapSystem system = MakeMapSystem(c.text);
        // The number has to be trimmed before the prefix is added: " 26912 " would otherwise
        // become "EPSG: 26912 ", with a blank inside the code.
        const MapSystem byCode = MakeMapSystem("EPSG:" + trimmedCopy(c.text));
        // The display name contains the system's name and its EPSG code, so one comparison covers
        // both. A geographic system has no projection handle, and an empty record takes its place,
        // as display names expect.
        EXPECT_EQ(CoorSysDisplayName(
                      system.coorSys->GetGeoCoorSys(),
                      system.projection ? system.projection->GetPrjCoorSys() : PrjCoorSys()),
                  CoorSysDisplayName(
                      byCode.coorSys->GetGeoCoorSys(),
                      byCode.projection ? byCode.projection->GetPrjCoorSys() : PrjCoorSys()));
        EXPECT_EQ(system.projection ? system.projection->GetName() : system.coorSys->GetName(),
                  c.name);
    }
}

// This WKT has no AUTHORITY nodes. The hint "EPSG:26912" expected for it below therefore cannot be
// copied from the text and has to come from identifying the horizontal part.
const std::string kCompoundWkt =
    "COMPD_CS[\"NAD83 / UTM zone 12N + NAVD88 height\",PROJCS[\"NAD83 / UTM zone 12N\","
    "GEOGCS[\"NAD83\",DATUM[\"North_American_Datum_1983\",SPHEROID[\"GRS 1980\",6378137,"
    "298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],"
    "PARAMETER[\"central_meridian\",-111],PARAMETER[\"scale_factor\",0.9996],"
    "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]],"
    "VERT_CS[\"NAVD88 height\",VERT_DATUM[\"North American Vertical Datum 1988\",2005],"
    "UNIT[\"metre\",1]]]";

TEST(MakeMapSystemTest, RefusalsSayWhyInPlainWords) {
    // The refusal names the horizontal part when there is one: "EPSG:4326+5773" leads to "e.g.
    // EPSG:4326", while "EPSG:5703" is vertical alone and gets the sentence without a suggestion.
    // A bare "999999" gets the same reason as "EPSG:999999".
    const struct {
        std::string text;
        const char* detail;
    } cases[] = {
        {"EPSG:26912+5703",
         "a vertical coordinate system cannot be a target; name its horizontal part, e.g. "
         "EPSG:26912"},
        {"EPSG:4326+5773",
         "a vertical coordinate system cannot be a target; name its horizontal part, e.g. "
         "EPSG:4326"},
        {kCompoundWkt,
         "a vertical coordinate system cannot be a target; name its horizontal part, e.g. "
         "EPSG:26912"},
        {"EPSG:5703", "a vertical coordinate system cannot be a target"},
        {"EPSG:999999", "coordinate system not found"},
        {"999999", "coordinate system not found"},
        {"+proj=foo", "unknown projection"},
        {"+proj=utm +zone=12 +ellps=foo", "must specify ellipsoid or sphere"},
        {"PROJCS[\"x\"", "missing , or ]"},
        {"nonsense", "not an EPSG code, WKT, PROJ string or MapInfo clause"},
        {"EPSG:4978", "neither a geographic nor a projected system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            MakeMapSystem(c.text);
            ADD_FAILURE() << "no exception";
        } catch (const ZlIncorrectCoorSysException& e) {
            // The text must come back unchanged, so "999999" is reported as typed, without the
            // EPSG prefix it is looked up under.
            EXPECT_EQ(e.text(), c.text);
            EXPECT_EQ(e.detail(), c.detail);
            // The whole message is fixed as a lead-in, the quoted text and the detail, so
            // rewording any of these parts breaks this test.
            EXPECT_EQ(std::string(e.what()),
                      "Cannot use the coordinate system \"" + c.text + "\": " + c.detail);
        }
    }
}

TEST(CompatibilityTest, FlagsForEqualDifferentAndUnusableSystems) {
    Utm12Records file;
    const MapSystem same = MakeMapSystem("EPSG:26712");
    const MapSystem wgs84 = MakeMapSystem("EPSG:4326");
    const MapSystem nad83utm = MakeMapSystem("EPSG:26912");
    // A geographic system on Mars is valid in itself, but no operation connects it with an Earth
    // datum. It tests the case of a readable target that cannot be reached.
    const MapSystem mars = MakeMapSystem("IAU_2015:49900");
    const MapSystem longlat = MakeMapSystem("+proj=longlat +datum=WGS84 +no_defs");
    const GeoCoorSys emptyGeo;
    const PrjCoorSys emptyPrj;
    // The cases only borrow pointers into the systems and records above, which must stay alive
    // until the loop ends. Flags of 0 mean usable but different, as for NAD27 geographic against
    // NAD27 / UTM 12N. When both sides are missing, only the source is reported, and an
    // unreachable target counts as unusable just like an empty one.
    struct Case {
        const char* label;
        const GeoCoorSys* srcGeo;
        const PrjCoorSys* srcPrj;
        const GeoCoorSys* dstGeo;
        const PrjCoorSys* dstPrj;
        uint32_t flags;
    } cases[] = {
        {"same system", &file.geo, &file.prj, &same.coorSys->GetGeoCoorSys(),
         &same.projection->GetPrjCoorSys(), ReprojectionNet::kSameSystem},
        {"same geographic system, other spelling", &wgs84.coorSys->GetGeoCoorSys(), nullptr,
         &longlat.coorSys->GetGeoCoorSys(), nullptr, ReprojectionNet::kSameSystem},
        {"to geographic WGS 84", &file.geo, &file.prj, &wgs84.coorSys->GetGeoCoorSys(), nullptr, 0},
        {"empty target projection means geographic", &file.geo, &file.prj,
         &wgs84.coorSys->GetGeoCoorSys(), &emptyPrj, 0},
        {"to NAD83 / UTM 12N", &file.geo, &file.prj, &nad83utm.coorSys->GetGeoCoorSys(),
         &nad83utm.projection->GetPrjCoorSys(), 0},
        {"file's geographic system only", &file.geo, nullptr, &file.geo, &file.prj, 0},
        {"source missing", nullptr, nullptr, &file.geo, &file.prj,
         ReprojectionNet::kSourceUnusable},
        {"source empty", &emptyGeo, &emptyPrj, &file.geo, &file.prj,
         ReprojectionNet::kSourceUnusable},
        {"target missing", &file.geo, &file.prj, nullptr, nullptr,
         ReprojectionNet::kTargetUnusable},
        {"both missing", nullptr, nullptr, nullptr, nullptr, ReprojectionNet::kSourceUnusable},
        {"no transformation to Mars", &file.geo, &file.prj, &mars.coorSys->GetGeoCoorSys(), nullptr,
         ReprojectionNet::kTargetUnusable},
        {"target empty", &file.geo, &file.prj, &emptyGeo, &emptyPrj,
         ReprojectionNet::kTargetUnusable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReprojectionNet::Compatibility(c.srcGeo, c.srcPrj, c.dstGeo, c.dstPrj), c.flags)
            << c.label;
    }
}

TEST(CompatibilityTest, HandlesGiveTheirOwnRecords) {
    MapSystem system = MakeMapSystem("EPSG:26912");
    // The returned pointers lead to records held by the handles. Two calls on one handle must give
    // the same address, not a fresh copy, and the pointers are good only while system lives.
    GeoCoorSys* geo = ReprojectionNet::CoorSysToU(system.coorSys.get());
    PrjCoorSys* prj = ReprojectionNet::ProjectionToU(system.projection.get());
    EXPECT_EQ(geo, ReprojectionNet::CoorSysToU(system.coorSys.get()));
    EXPECT_EQ(prj, ReprojectionNet::ProjectionToU(system.projection.get()));
    EXPECT_EQ(geo->GetName(), "NAD83");
    EXPECT_EQ(prj->GetName(), "NAD83 / UTM zone 12N");
    // A null handle gives a null record. Compatibility accepts that, so an absent projection can
    // be passed straight through.
    EXPECT_EQ(ReprojectionNet::CoorSysToU(nullptr), nullptr);
    EXPECT_EQ(ReprojectionNet::ProjectionToU(nullptr), nullptr);
}

}  // namespace
