// Decoding speed of cell modules through the ISO 8211 reader and iterator: the real USGS
// module and a generated 4000 x 4000 BI16 grid, cells per second; and the reading of the
// real module's descriptive record alone (field descriptions through the format parser), on
// one thread and on several at once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "common/TempDir.h"
#include "iso8211/sc_Record.h"
#include "iso8211/sio_8211Converter.h"
#include "iso8211/sio_Reader.h"
#include "tests/iso8211/ModuleBuilder.h"

namespace {

const sio_8211Converter_BI16 bi16;

std::filesystem::path realCellModule() {
    const char* env = std::getenv("SDTS_REAL_DATA_DIR");
    const std::filesystem::path dir = env && *env ? env : SDTS_DEFAULT_REAL_DATA_DIR;
    return dir / "8821CEL0.DDF";
}

// Decodes every record of the module; returns the number of cells seen.
int64_t decodeAll(const std::filesystem::path& path) {
    const sio_8211ConverterDictionary dictionary = {{"ELEVATION", &bi16}};
    std::ifstream in(path, std::ios::binary);
    sio_8211Reader reader(in, &dictionary);
    sc_Record record;
    const std::string cellValues = "CVLS";
    int64_t cells = 0;
    int64_t sum = 0;
    for (sio_8211ForwardIterator it(reader); it; ++it) {
        it.get(record);
        for (const sc_Field& field : record) {
            if (field.getMnemonic() != cellValues) continue;
            int32_t v = 0;
            field.front().getBI16(v);
            sum += v;
            ++cells;
        }
    }
    benchmark::DoNotOptimize(sum);
    return cells;
}

void reportCells(benchmark::State& state, int64_t cellsPerIteration) {
    state.SetItemsProcessed(state.iterations() * cellsPerIteration);
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(cellsPerIteration),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DecodeRealCellModule(benchmark::State& state) {
    const std::filesystem::path path = realCellModule();
    if (!std::filesystem::is_regular_file(path)) {
        state.SkipWithError("real transfer not found");
        return;
    }
    int64_t cells = 0;
    for (auto _ : state)
        cells = decodeAll(path);
    reportCells(state, cells);
}
BENCHMARK(BM_DecodeRealCellModule)->Unit(benchmark::kMillisecond);

// The reader reads the descriptive record when it is made: from memory, so the file system
// stays out of the figure. Each thread builds its own readers.
void BM_ReadRealCellDDR(benchmark::State& state) {
    const std::filesystem::path path = realCellModule();
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (bytes.empty()) {
        state.SkipWithError("real transfer not found");
        return;
    }
    const sio_8211ConverterDictionary dictionary = {{"ELEVATION", &bi16}};
    std::size_t fields = 0;
    for (auto _ : state) {
        std::istringstream in(bytes);
        sio_8211Reader reader(in, &dictionary);
        fields = reader.getSchema().size();
        benchmark::DoNotOptimize(fields);
    }
    if (fields == 0) state.SkipWithError("no field formats");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadRealCellDDR)->Unit(benchmark::kMicrosecond)->ThreadRange(1, 8)->UseRealTime();

// The generated grid lives in a temporary directory for the whole run.
struct LargeModule {
    static constexpr int32_t kRows = 4000;
    static constexpr int32_t kCols = 4000;
    sdts_test::TempDir dir;
    std::filesystem::path path = dir / "LARGCEL0.DDF";
    LargeModule() {
        std::ofstream out(path, std::ios::binary);
        sdts_test::writeCellModule(out, kRows, kCols, [](int32_t r, int32_t c) {
            return static_cast<int16_t>(1500 + (r * 7 + c * 3) % 400);
        });
    }
};

const LargeModule& largeModule() {
    static const LargeModule module;
    return module;
}

void BM_DecodeLargeCellModule(benchmark::State& state) {
    const LargeModule& module = largeModule();
    int64_t cells = 0;
    for (auto _ : state)
        cells = decodeAll(module.path);
    if (cells != int64_t{LargeModule::kRows} * LargeModule::kCols) {
        state.SkipWithError("wrong cell count");
    }
    reportCells(state, cells);
}
BENCHMARK(BM_DecodeLargeCellModule)->Unit(benchmark::kMillisecond);

// Advancing without decoding, as the row readers do to reach a block of rows.
void BM_AdvanceLargeCellModule(benchmark::State& state) {
    const LargeModule& module = largeModule();
    const sio_8211ConverterDictionary dictionary = {{"ELEVATION", &bi16}};
    int64_t records = 0;
    for (auto _ : state) {
        std::ifstream in(module.path, std::ios::binary);
        sio_8211Reader reader(in, &dictionary);
        records = 0;
        for (sio_8211ForwardIterator it(reader); it; ++it)
            ++records;
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.SetBytesProcessed(state.iterations() * records * (LargeModule::kCols * 2 + 1));
}
BENCHMARK(BM_AdvanceLargeCellModule)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
