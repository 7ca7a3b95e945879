// Reading a whole grid in blocks of 128 rows: through the exported row reader, whose every
// block re-opens the cell module and walks it from its first record (time growing with the
// square of the height), and through the import's cell stream, one pass over the module
// (time linear in the rows). The real USGS transfer and generated BI16 grids of 1201 x 1201
// and 4000 x 4000 cells. Also the writer on the largest grid.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdts/CellStream.h"
#include "sdts/NarrowToFloat.h"
#include "sdts/ReadLeaderFromSDTS.h"
#include "sdts/T_ReadFromSDTS.h"
#include "sdts/writer/TransferWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kBlockRows = 128;

fs::path realTransferDir() {
    if (const char* env = std::getenv("SDTS_REAL_DATA_DIR"); env && *env) return env;
    return SDTS_DEFAULT_REAL_DATA_DIR;
}

// The generated transfers, written once into a private directory removed at exit.
class Fixtures {
public:
    static Fixtures& get() {
        static Fixtures fixtures;
        return fixtures;
    }

    // The directory of a square BI16 transfer of `size` cells a side.
    fs::path grid(int32_t size) {
        auto it = grids_.find(size);
        if (it != grids_.end()) return it->second;
        const fs::path dir = root_ / std::to_string(size);
        fs::create_directories(dir);
        sdts::TransferParams params;
        params.width = params.height = size;
        params.west = 500010;
        params.north = 4600020;
        sdts::WriteTransfer(dir, params, cells(size));
        return grids_[size] = dir;
    }

    fs::path scratch() const { return root_ / "scratch"; }

    // A smooth surface with a void border, like a USGS quadrangle.
    static std::vector<double> cells(int32_t size) {
        std::vector<double> values(static_cast<std::size_t>(size) * size);
        for (int32_t r = 0; r < size; ++r) {
            for (int32_t c = 0; c < size; ++c) {
                const bool border = c < 3 || c >= size - 3;
                values[static_cast<std::size_t>(r) * size + c] =
                    border ? -32766 : 1500 + 300 * std::sin(r * 0.01) * std::cos(c * 0.013);
            }
        }
        return values;
    }

    ~Fixtures() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

private:
    Fixtures() {
        std::string tmpl = (fs::temp_directory_path() / "bench-sdts-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        root_ = tmpl;
        fs::create_directories(scratch());
    }

    fs::path root_;
    std::map<int32_t, fs::path> grids_;
};

// What the readers need of the header of a transfer: its path-and-base, its size and its
// void values narrowed as the cells are.
struct GridHeader {
    wchar_t pathAndBase[sdts::kPathAndBaseCapacity];
    int32_t width = 0;
    int32_t height = 0;
    float voidValues[2] = {NAN, NAN};
};

// Reads the header of the transfer holding `cel0`; false, with the benchmark skipped, when it
// cannot be read.
bool readHeader(benchmark::State& state, const fs::path& cel0, GridHeader& header) {
    double xmin, xmax, ymin, ymax, cellX = 0, cellY = 0, zmin, zmax;
    double voids[2] = {NAN, NAN};
    char coordSys[512], unit[512], format[20], msg[80];
    int zone = 0;
    if (sdts::ReadLeaderFromSDTS(cel0.wstring().c_str(), header.pathAndBase, header.width,
                                 header.height, xmin, xmax, ymin, ymax, cellX, cellY, coordSys,
                                 zmin, zmax, voids, unit, zone, format, msg) != 0) {
        state.SkipWithError(("cannot read the header of " + cel0.string()).c_str());
        return false;
    }
    header.voidValues[0] = sdts::NarrowToFloat(voids[0]);
    header.voidValues[1] = sdts::NarrowToFloat(voids[1]);
    return true;
}

// Reads the header of the transfer holding `cel0`, then the whole grid in 128-row blocks
// per iteration.
void readInBlocks(benchmark::State& state, const fs::path& cel0) {
    GridHeader header;
    if (!readHeader(state, cel0, header)) return;
    const int32_t width = header.width;
    const int32_t height = header.height;
    const std::size_t capacity = static_cast<std::size_t>(width) * kBlockRows;
    std::vector<float> block(capacity);
    for (auto _ : state) {
        for (int32_t first = 0; first < height; first += kBlockRows) {
            const int32_t last = std::min(first + kBlockRows - 1, height - 1);
            T_ReadRowFromSDTS<float>(header.pathAndBase, header.voidValues, block.data(), -99999.0f,
                                     first, last, capacity);
            benchmark::DoNotOptimize(block.data());
        }
    }
    const double cells = static_cast<double>(width) * height;
    state.counters["cells"] = cells;
    state.counters["cells_per_second"] =
        benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["blocks"] = (height + kBlockRows - 1) / kBlockRows;
}

// Runs a benchmark body on the real transfer's cell module; skipped where it is absent.
void onRealTransfer(benchmark::State& state, void (*body)(benchmark::State&, const fs::path&)) {
    const fs::path cel0 = realTransferDir() / "8821CEL0.DDF";
    if (!fs::is_regular_file(cel0)) {
        state.SkipWithError("real transfer not found (set SDTS_REAL_DATA_DIR)");
        return;
    }
    body(state, cel0);
}

void BM_ReadInBlocks_Real(benchmark::State& state) {
    onRealTransfer(state, readInBlocks);
}
BENCHMARK(BM_ReadInBlocks_Real)->Unit(benchmark::kMillisecond);

void BM_ReadInBlocks_Generated(benchmark::State& state) {
    const int32_t size = static_cast<int32_t>(state.range(0));
    readInBlocks(state, Fixtures::get().grid(size) / "TESTCEL0.DDF");
}
BENCHMARK(BM_ReadInBlocks_Generated)->Arg(1201)->Arg(4000)->Unit(benchmark::kMillisecond);

// The header of the transfer holding `cel0`, then the whole grid in 128-row blocks through a
// new cell stream per iteration, each valid cell through `transform` (none by default).
void streamInBlocks(benchmark::State& state, const fs::path& cel0,
                    const sdts::CellTransform& transform = sdts::CellTransform()) {
    GridHeader header;
    if (!readHeader(state, cel0, header)) return;
    const int32_t width = header.width;
    const int32_t height = header.height;
    const std::size_t capacity = static_cast<std::size_t>(width) * kBlockRows;
    std::vector<float> block(capacity);
    for (auto _ : state) {
        sdts::CellStream stream(header.pathAndBase, width, height);
        for (int32_t first = 0; first < height; first += kBlockRows) {
            const int32_t n = std::min(kBlockRows, height - first);
            stream.readRows(n, header.voidValues, -99999.0f, block.data(), capacity, transform);
            benchmark::DoNotOptimize(block.data());
        }
    }
    const double cells = static_cast<double>(width) * height;
    state.counters["cells"] = cells;
    state.counters["cells_per_second"] =
        benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CellStream_Real(benchmark::State& state) {
    onRealTransfer(state,
                   [](benchmark::State& s, const fs::path& cel0) { streamInBlocks(s, cel0); });
}
BENCHMARK(BM_CellStream_Real)->Unit(benchmark::kMillisecond);

void BM_CellStream_Generated(benchmark::State& state) {
    const int32_t size = static_cast<int32_t>(state.range(0));
    streamInBlocks(state, Fixtures::get().grid(size) / "TESTCEL0.DDF");
}
BENCHMARK(BM_CellStream_Generated)->Arg(1201)->Arg(4000)->Unit(benchmark::kMillisecond);

// The same with the heights converted on the way (US survey feet to metres, raised to NAVD
// 1988): the conversion's cost within the one pass.
void BM_CellStream_Converted(benchmark::State& state) {
    const int32_t size = static_cast<int32_t>(state.range(0));
    streamInBlocks(state, Fixtures::get().grid(size) / "TESTCEL0.DDF",
                   sdts::CellTransform{1200.0 / 3937.0, 1.09});
}
BENCHMARK(BM_CellStream_Converted)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_WriteTransfer(benchmark::State& state) {
    const int32_t size = static_cast<int32_t>(state.range(0));
    const std::vector<double> values = Fixtures::cells(size);
    sdts::TransferParams params;
    params.width = params.height = size;
    for (auto _ : state)
        sdts::WriteTransfer(Fixtures::get().scratch(), params, values);
    state.counters["cells_per_second"] = benchmark::Counter(
        static_cast<double>(size) * size, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WriteTransfer)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
