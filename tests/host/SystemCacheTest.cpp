// Coordinate systems are resolved once per process: a clause, a typed target or a pair of
// systems met again costs PROJ nothing (no database statement), from any thread, and gives the
// same records, names, answers and failures as the first time.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/ZlIncorrectCoorSysException.h"
#include "engine/crs/SystemCache.h"
#include "host/CoorSys.h"
#include "host/GeoCoorSys.h"
#include "host/MapInfoPrjConvertor.h"
#include "host/MapSystem.h"
#include "host/PrjCoorSys.h"
#include "host/Projection.h"
#include "host/ReprojectionNet.h"
#include "tests/common/ProjQueries.h"
#include "tests/common/TempDir.h"
#include "tests/host/HostTestSupport.h"

using host_test::ProjDatabaseQueries;

namespace {

std::string utmClause(int datum, int zone) {
    return "CoordSys Earth Projection 8," + std::to_string(datum) + ",\"m\"," +
           std::to_string(zone * 6 - 183) + ", 0, 0.9996, 500000, 0";
}

// Everything one resolution of a clause, a target and their pair gives.
struct Resolution {
    bool clauseRead = false;
    std::string geoWkt, geoName, prjWkt, prjName;
    std::string targetGeoWkt, targetPrjWkt, targetName;
    uint32_t compatibility = 999;

    bool operator==(const Resolution& o) const {
        return clauseRead == o.clauseRead && geoWkt == o.geoWkt && geoName == o.geoName &&
               prjWkt == o.prjWkt && prjName == o.prjName && targetGeoWkt == o.targetGeoWkt &&
               targetPrjWkt == o.targetPrjWkt && targetName == o.targetName &&
               compatibility == o.compatibility;
    }
};

// What the import and the program do per transfer: the transfer's clause, the user's target
// and the pair of the two.
Resolution resolve(const std::string& clause, const std::string& target) {
    Resolution r;
    GeoCoorSys geo;
    PrjCoorSys prj;
    r.clauseRead = MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, clause, "");
    r.geoWkt = geo.GetWkt();
    r.geoName = geo.GetName();
    r.prjWkt = prj.GetWkt();
    r.prjName = prj.GetName();
    MapSystem map = MakeMapSystem(target);
    r.targetGeoWkt = map.coorSys->GetGeoCoorSys().GetWkt();
    r.targetPrjWkt = map.projection ? map.projection->GetPrjCoorSys().GetWkt() : "";
    r.targetName = map.projection ? map.projection->GetName() : map.coorSys->GetName();
    r.compatibility =
        ReprojectionNet::Compatibility(&geo, &prj, ReprojectionNet::CoorSysToU(map.coorSys.get()),
                                       ReprojectionNet::ProjectionToU(map.projection.get()));
    return r;
}

// Each test uses systems no other test of this program resolves: their first resolution is
// the process's first.
TEST(SystemCacheTest, SecondResolutionDoesNoProjDatabaseQuery) {
    const struct {
        const char* label;
        std::string clause;
        const char* target;
    } cases[] = {
        {"NAD27 quad into WGS 84 / UTM 33N", utmClause(62, 10), "EPSG:32633"},
        {"NAD83 quad into a WKT-free PROJ string", utmClause(74, 19),
         "+proj=utm +zone=19 +datum=WGS84 +units=m +no_defs"},
        {"WGS 66 quad into its own zone's NAD83", utmClause(102, 14), "EPSG:26914"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const uint64_t before = ProjDatabaseQueries();
        const Resolution first = resolve(c.clause, c.target);
        const uint64_t afterFirst = ProjDatabaseQueries();
        const Resolution second = resolve(c.clause, c.target);
        EXPECT_GT(afterFirst, before) << "the first resolution asks PROJ's database";
        EXPECT_EQ(ProjDatabaseQueries(), afterFirst) << "the second asks it nothing";
        EXPECT_TRUE(first.clauseRead);
        EXPECT_EQ(first.compatibility, 0u);
        EXPECT_TRUE(second == first);
    }
}

TEST(SystemCacheTest, FailuresAreKeptToo) {
    const struct {
        const char* text;
        bool asksDatabase;
    } cases[] = {{"EPSG:999998", true}, {"EPSG:26915+5703", true}, {"not a system", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string details[2];
        uint64_t queries[3] = {ProjDatabaseQueries(), 0, 0};
        for (int round = 0; round < 2; ++round) {
            try {
                MakeMapSystem(c.text);
                ADD_FAILURE() << "no exception";
            } catch (const ZlIncorrectCoorSysException& e) {
                details[round] = e.detail();
            }
            queries[round + 1] = ProjDatabaseQueries();
        }
        EXPECT_FALSE(details[0].empty());
        EXPECT_EQ(details[1], details[0]);
        if (c.asksDatabase) {
            EXPECT_GT(queries[1], queries[0]);
        }
        EXPECT_EQ(queries[2], queries[1]);
    }

    GeoCoorSys geo;
    PrjCoorSys prj;
    const std::string broken = "CoordSys Earth Projection 8,74,\"m\",-87, 0, 0, 500000, 0";
    EXPECT_FALSE(MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, broken, ""));
    const uint64_t before = ProjDatabaseQueries();
    EXPECT_FALSE(MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, broken, ""));
    EXPECT_EQ(ProjDatabaseQueries(), before);
    EXPECT_TRUE(geo.IsEmpty() && prj.IsEmpty());
}

// Workers of a batch meet their systems for the first time together: each gets what one thread
// alone gets, and once all are known no worker asks PROJ anything.
TEST(SystemCacheTest, ConcurrentFirstUsesGiveWhatOneThreadGets) {
    constexpr int kThreads = 8;
    struct Work {
        std::string clause;
        std::string target;
    };
    std::vector<Work> work;
    for (int i = 0; i < kThreads; ++i) {
        // Two threads on each zone, so that equal first uses race as well as different ones.
        work.push_back(
            {utmClause(i % 2 ? 62 : 74, 1 + i / 2), i < kThreads / 2 ? "EPSG:3857" : "EPSG:4269"});
    }
    auto runAll = [&work](std::vector<Resolution>& out) {
        out.assign(work.size(), Resolution());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < work.size(); ++i) {
            threads.emplace_back(
                [&out, &work, i] { out[i] = resolve(work[i].clause, work[i].target); });
        }
        for (std::thread& t : threads)
            t.join();
    };

    std::vector<Resolution> concurrent;
    runAll(concurrent);
    const uint64_t before = ProjDatabaseQueries();
    std::vector<Resolution> cached;
    runAll(cached);
    EXPECT_EQ(ProjDatabaseQueries(), before);

    engine::SystemCache::ClearAll();
    for (size_t i = 0; i < work.size(); ++i) {
        SCOPED_TRACE(work[i].clause + " into " + work[i].target);
        const Resolution alone = resolve(work[i].clause, work[i].target);
        EXPECT_TRUE(alone.clauseRead);
        EXPECT_TRUE(concurrent[i] == alone);
        EXPECT_TRUE(cached[i] == alone);
    }
}

// The import writes its file on a thread of its own, whose PROJ context is new: recording a
// system that has an EPSG code must not make GDAL search PROJ's database for its datum and
// ellipsoid by name (some 2,000 statements each time).
TEST(SystemCacheTest, RecordingAnEpsgSystemOnANewThreadSearchesNothingByName) {
    GeoCoorSys geo;
    PrjCoorSys prj;
    ASSERT_TRUE(MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, utmClause(74, 16), ""));
    ASSERT_EQ(prj.GetEpsgCode(), 26916);
    sdts_test::TempDir dir;
    uint64_t queries = 0;
    std::thread([&] {
        const host_test::GridLayout grid = host_test::utmGrid(8, 8);
        auto store = host_test::makeStore(dir / "a.tif", grid);
        ASSERT_TRUE(store);
        host_test::fillStore(*store, grid, [](uint32_t, uint32_t) { return 1.0f; });
        const uint64_t before = ProjDatabaseQueries();
        store->putCoorSystem(&geo);
        store->putProjection(&prj);
        store.reset();
        queries = ProjDatabaseQueries() - before;
    }).join();
    EXPECT_LT(queries, 200u);

    // Only the registry's system itself is taken for its code: the same definition under
    // another name keeps its name.
    const std::string renamed = [&] {
        std::string wkt = prj.GetWkt();
        const std::string name = "\"NAD83 / UTM zone 16N\"";
        wkt.replace(wkt.find(name), name.size(), "\"My grid\"");
        return wkt;
    }();
    PrjCoorSys mine;
    ASSERT_TRUE(mine.SetWkt(renamed));
    EXPECT_EQ(mine.GetName(), "My grid");
    EXPECT_EQ(mine.GetEpsgCode(), 26916);
}

}  // namespace
