// Coordinate systems: MapInfo clauses, systems typed by a user, and their compatibility.
#include <gtest/gtest.h>

#include <ogr_spatialref.h>

#include "host/CoorSys.h"
#include "host/GeoCoorSys.h"
#include "host/MapInfoPrjConvertor.h"
#include "host/MapSystem.h"
#include "host/PrjCoorSys.h"
#include "host/Projection.h"
#include "host/ReprojectionNet.h"
#include "host/ZlIncorrectCoorSysException.h"
#include "tests/host/HostTestSupport.h"

using namespace host_test;

namespace {

std::string utmClause(int datum, int centralMeridian = -111) {
    return "CoordSys Earth Projection 8," + std::to_string(datum) + ",\"m\"," +
           std::to_string(centralMeridian) + ", 0, 0.9996, 500000, 0";
}

TEST(MapInfoClauseTest, ImportClauseIsNad27Utm12EquivalentToEpsg26712) {
    GeoCoorSys geo;
    PrjCoorSys prj;
    ASSERT_TRUE(MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, kUtm12Nad27, ""));
    EXPECT_EQ(prj.GetName(), "NAD27 / UTM zone 12N");
    EXPECT_EQ(geo.GetName(), "NAD27");
    EXPECT_TRUE(sameSystem(epsg(26712), prj.GetWkt()));
    EXPECT_TRUE(sameSystem(epsg(4267), geo.GetWkt()));
}

struct DatumCase {
    int datum;
    const char* geographicName;
    const char* projectionName;
    const char* datumName;  // as GDAL names it
};

class MapInfoDatumTest : public ::testing::TestWithParam<DatumCase> {};

// Every datum number the header reader produces gives a usable system that can be brought
// into WGS 84.
TEST_P(MapInfoDatumTest, DatumNumberIsReadAndReachesWgs84) {
    const DatumCase& d = GetParam();
    GeoCoorSys geo;
    PrjCoorSys prj;
    ASSERT_TRUE(MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, utmClause(d.datum, -105), ""));
    OGRSpatialReference srs;
    ASSERT_EQ(srs.importFromWkt(prj.GetWkt().c_str()), OGRERR_NONE);
    EXPECT_STREQ(srs.GetAttrValue("DATUM"), d.datumName);
    EXPECT_EQ(srs.GetProjParm(SRS_PP_CENTRAL_MERIDIAN), -105.0);
    EXPECT_EQ(geo.GetName(), d.geographicName);
    EXPECT_EQ(prj.GetName(), d.projectionName);

    MapSystem wgs84 = MakeMapSystem("EPSG:4326");
    EXPECT_EQ(ReprojectionNet::Compatibility(
                  &geo, &prj, ReprojectionNet::CoorSysToU(wgs84.coorSys.get()), nullptr),
              0u);
}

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

TEST(MapInfoClauseTest, UnreadableClausesAreRefusedAndLeaveTheRecordsAlone) {
    const char* clauses[] = {
        "", "hello", "CoordSys garbage",
        "CoordSys Earth Projection 8,62",  // parameters missing: scale factor 0
    };
    for (const char* clause : clauses) {
        SCOPED_TRACE(clause);
        GeoCoorSys geo;
        PrjCoorSys prj;
        ASSERT_TRUE(MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, kUtm12Nad27, ""));
        EXPECT_FALSE(MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, clause, ""));
        EXPECT_EQ(prj.GetName(), "NAD27 / UTM zone 12N");
        EXPECT_EQ(geo.GetName(), "NAD27");
    }
}

TEST(MapInfoClauseTest, ClauseWithoutProjectionEmptiesTheProjection) {
    GeoCoorSys geo;
    PrjCoorSys prj;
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

class MakeMapSystemTest : public ::testing::TestWithParam<UserTextCase> {};

TEST_P(MakeMapSystemTest, UserTextGivesHandlesWithReadableNames) {
    const UserTextCase& u = GetParam();
    const MapSystem system = MakeMapSystem(u.text);
    ASSERT_TRUE(system.coorSys);
    EXPECT_EQ(system.coorSys->GetName(), u.geographicName);
    if (*u.projectionName) {
        ASSERT_TRUE(system.projection);
        EXPECT_EQ(system.projection->GetName(), u.projectionName);
        EXPECT_TRUE(sameSystem(epsg(u.epsgCode), system.projection->GetPrjCoorSys().GetWkt()));
    } else {
        EXPECT_FALSE(system.projection);
        EXPECT_TRUE(sameSystem(epsg(u.epsgCode), system.coorSys->GetGeoCoorSys().GetWkt()));
    }
}

std::string wktOf(int code) {
    OGRSpatialReference srs = epsg(code);
    char* text = nullptr;
    srs.exportToWkt(&text);
    std::string out = text;
    CPLFree(text);
    return out;
}

const std::string kWkt26712 = wktOf(26712);
const std::string kPrettyClause = "  " + kUtm12Nad27 + "\n";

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
            ADD_FAILURE() << "no exception";
        } catch (const ZlIncorrectCoorSysException& e) {
            EXPECT_EQ(e.text(), text);
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + text + "\""),
                      std::string::npos);
            EXPECT_FALSE(e.detail().empty());
        }
    }
}

TEST(CompatibilityTest, FlagsForEqualDifferentAndUnusableSystems) {
    Utm12Records file;
    const MapSystem same = MakeMapSystem("EPSG:26712");
    const MapSystem wgs84 = MakeMapSystem("EPSG:4326");
    const MapSystem nad83utm = MakeMapSystem("EPSG:26912");
    const MapSystem mars = MakeMapSystem("IAU_2015:49900");
    const MapSystem longlat = MakeMapSystem("+proj=longlat +datum=WGS84 +no_defs");
    const GeoCoorSys emptyGeo;
    const PrjCoorSys emptyPrj;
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
    GeoCoorSys* geo = ReprojectionNet::CoorSysToU(system.coorSys.get());
    PrjCoorSys* prj = ReprojectionNet::ProjectionToU(system.projection.get());
    EXPECT_EQ(geo, ReprojectionNet::CoorSysToU(system.coorSys.get()));
    EXPECT_EQ(prj, ReprojectionNet::ProjectionToU(system.projection.get()));
    EXPECT_EQ(geo->GetName(), "NAD83");
    EXPECT_EQ(prj->GetName(), "NAD83 / UTM zone 12N");
    EXPECT_EQ(ReprojectionNet::CoorSysToU(nullptr), nullptr);
    EXPECT_EQ(ReprojectionNet::ProjectionToU(nullptr), nullptr);
}

}  // namespace
