// The COG writer alone: DEM-like grids of 4000 x 4000 and 10812 x 10812 cells (smooth terrain
// in whole metres with a void collar), written in blocks of 128 rows with overviews, on a pool
// of one thread and on one of every hardware thread. The grid is made once and kept in memory;
// the file goes to a private temporary directory. Counters: cells/s of the whole write.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "engine/cog/CogWriter.h"
#include "engine/cog/WorkerPool.h"
#include "engine/services/FileProfile.h"
#include "tests/common/TempDir.h"
#include "tests/host/CogSupport.h"

namespace {

const std::vector<float>& grid(uint32_t size) {
    static std::map<uint32_t, std::vector<float>> grids;
    auto found = grids.find(size);
    if (found == grids.end()) found = grids.emplace(size, cog_test::terrain(size, size)).first;
    return found->second;
}

void BM_CogWriter(benchmark::State& state) {
    const auto size = static_cast<uint32_t>(state.range(0));
    const unsigned threads = state.range(1) > 0 ? static_cast<unsigned>(state.range(1))
                                                : std::max(1u, std::thread::hardware_concurrency());
    const std::vector<float>& cells = grid(size);
    sdts_test::TempDir dir;
    engine::WorkerPool pool(threads);
    for (auto _ : state) {
        engine::CogWriter writer((dir / "grid.tif").string(), cog_test::profileOf(size, size),
                                 engine::FileEncoding(), &pool);
        cog_test::writeAll(writer, cells);
        if (!writer.finish(true, nullptr, nullptr)) state.SkipWithError("finish stopped");
    }
    state.counters["threads"] = threads;
    state.counters["cells/s"] = benchmark::Counter(
        static_cast<double>(size) * size * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["MiB"] =
        static_cast<double>(std::filesystem::file_size(dir / "grid.tif")) / (1 << 20);
}

// threads 0: every hardware thread.
BENCHMARK(BM_CogWriter)
    ->ArgsProduct({{4000, 10812}, {1, 0}})
    ->ArgNames({"size", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
