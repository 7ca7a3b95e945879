// Resolving a transfer's coordinate system as the import does for each transfer: its MapInfo
// clause (SetPrjFromMapInfo) and whether it must be reprojected into the map's WGS 84
// (Compatibility), for a NAD27 and a NAD83 UTM quad. "First" forgets what the process has
// resolved before each iteration: on the same thread (PROJ keeps its own caches per thread),
// and on a new thread as a new batch worker meets it (PROJ opens its database anew; the
// thread's start is included). "Cached" is every later transfer of the same system. The
// counter proj_db_queries is the number of statements PROJ ran in its database per iteration.
#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "engine/crs/SystemCache.h"
#include "host/GeoCoorSys.h"
#include "host/MapInfoPrjConvertor.h"
#include "host/MapSystem.h"
#include "host/PrjCoorSys.h"
#include "host/ReprojectionNet.h"
#include "tests/common/ProjQueries.h"

namespace {

// The clauses the header reader builds for UTM zone 12 (datum numbers 62 and 74).
const char* clauseOf(int datum) {
    return datum == 62 ? "CoordSys Earth Projection 8,62,\"m\",-111, 0, 0.9996, 500000, 0"
                       : "CoordSys Earth Projection 8,74,\"m\",-111, 0, 0.9996, 500000, 0";
}

uint32_t resolveOnce(const std::string& clause, const MapSystem& map) {
    GeoCoorSys geo;
    PrjCoorSys prj;
    if (!MapInfoPrjConvertor::SetPrjFromMapInfo(geo, prj, clause, "")) return 999;
    return ReprojectionNet::Compatibility(&geo, &prj, &map.coorSys->GetGeoCoorSys(), nullptr);
}

enum class Mode { FirstSameThread, FirstNewThread, Cached };

void resolution(benchmark::State& state, Mode mode) {
    const std::string clause = clauseOf(static_cast<int>(state.range(0)));
    const MapSystem wgs84 = MakeMapSystem("EPSG:4326");
    if (resolveOnce(clause, wgs84) != 0) {
        state.SkipWithError("the clause is not read, or needs no reprojection");
        return;
    }
    uint64_t queries = 0;
    for (auto _ : state) {
        if (mode != Mode::Cached) {
            state.PauseTiming();
            engine::SystemCache::ClearAll();
            state.ResumeTiming();
        }
        const uint64_t before = host_test::ProjDatabaseQueries();
        uint32_t answer = 0;
        if (mode == Mode::FirstNewThread) {
            std::thread worker([&] { answer = resolveOnce(clause, wgs84); });
            worker.join();
        } else {
            answer = resolveOnce(clause, wgs84);
        }
        benchmark::DoNotOptimize(answer);
        queries += host_test::ProjDatabaseQueries() - before;
    }
    state.counters["proj_db_queries"] =
        benchmark::Counter(static_cast<double>(queries), benchmark::Counter::kAvgIterations);
    state.SetLabel(state.range(0) == 62 ? "NAD27 / UTM zone 12N" : "NAD83 / UTM zone 12N");
}

void BM_ResolveFirst(benchmark::State& state) {
    resolution(state, Mode::FirstSameThread);
}
void BM_ResolveFirstOnNewThread(benchmark::State& state) {
    resolution(state, Mode::FirstNewThread);
}
void BM_ResolveCached(benchmark::State& state) {
    resolution(state, Mode::Cached);
}

BENCHMARK(BM_ResolveFirst)->Arg(62)->Arg(74)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResolveFirstOnNewThread)
    ->Arg(62)
    ->Arg(74)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ResolveCached)->Arg(62)->Arg(74)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
