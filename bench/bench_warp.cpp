// The warp kernel against GDAL's warper in the same process on the same work: a 4000 x 4000
// grid of 30 m cells (a rough surface with a void collar and a void hole) in NAD27 / UTM zone 12
// into WGS 84, onto the grid gdalwarp chooses, with the operation the program chooses (the
// warper's -ct), one band of Float32 with the source's no-data value and -dstnodata, both
// in memory (GDAL's MEM driver on its side). Each resampling on 1, 2 and every hardware
// thread: the kernel in bands of 128 rows handed to threads, GDAL's warper as
// `gdalwarp -multi -wo NUM_THREADS=N` with its default error threshold (0.125 cell). Beside
// them the transformation alone: the kernel's lattice (map()) and PROJ per cell, over one band
// of 128 rows. Counters: cpu_ns/cell, the process's CPU time per output cell.
#include <benchmark/benchmark.h>

#include <cpl_string.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/Systems.h"
#include "engine/warp/ProjTransformer.h"
#include "engine/warp/Warper.h"

namespace {

constexpr int kSize = 4000;
constexpr float kNoData = -99999.0f;
constexpr int kBandRows = 128;
const double kSourceGeoTransform[6] = {600000.0, 30.0, 0.0, 4990000.0, 0.0, -30.0};
const char* const kSource = "EPSG:26712";
const char* const kTarget = "EPSG:4326";

struct DatasetClose {
    void operator()(void* ds) const { GDALClose(ds); }
};
using Dataset = std::unique_ptr<void, DatasetClose>;

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

const char* nameOf(engine::Resampling r) {
    return r == engine::Resampling::nearest    ? "near"
           : r == engine::Resampling::bilinear ? "bilinear"
                                               : "cubic";
}

// The work both sides do, made once.
struct Work {
    std::vector<float> cells;
    std::string sourceWkt;
    std::string pipeline;
    Dataset source;  // the cells in GDAL's MEM driver
    int width = 0;   // of the output
    int height = 0;
    double geoTransform[6] = {};

    Work() {
        GDALAllRegister();
        cells.resize(static_cast<size_t>(kSize) * kSize);
        for (int r = 0; r < kSize; ++r) {
            for (int c = 0; c < kSize; ++c) {
                const bool collar = r < 40 || c < 40 || r >= kSize - 40 || c >= kSize - 40;
                const bool hole = std::hypot(r - 2500.0, c - 1500.0) < 200.0;
                cells[static_cast<size_t>(r) * kSize + c] =
                    collar || hole ? kNoData
                                   : static_cast<float>(
                                         1500 + 300 * std::sin(r * 0.013) * std::cos(c * 0.007) +
                                         20 * std::sin(r * 0.31 + c * 0.17));
            }
        }
        const engine::CoordinateOperation op =
            engine::CoordinateOperationFor(kSource, kTarget, kSourceGeoTransform, kSize, kSize);
        pipeline = op.pipeline;
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        OSRSetFromUserInput(srs, kSource);
        char* wkt = nullptr;
        OSRExportToWkt(srs, &wkt);
        sourceWkt = wkt;
        CPLFree(wkt);
        OSRDestroySpatialReference(srs);
        source.reset(
            GDALCreate(GDALGetDriverByName("MEM"), "", kSize, kSize, 1, GDT_Float32, nullptr));
        GDALSetGeoTransform(source.get(), const_cast<double*>(kSourceGeoTransform));
        GDALSetProjection(source.get(), sourceWkt.c_str());
        GDALRasterBandH band = GDALGetRasterBand(source.get(), 1);
        GDALSetRasterNoDataValue(band, kNoData);
        if (GDALRasterIO(band, GF_Write, 0, 0, kSize, kSize, cells.data(), kSize, kSize,
                         GDT_Float32, 0, 0) != CE_None) {
            std::abort();
        }
        // gdalwarp's own choice of the output grid.
        CPLStringList options;
        options.SetNameValue("DST_SRS", kTarget);
        options.SetNameValue("COORDINATE_OPERATION", pipeline.c_str());
        void* transform = GDALCreateGenImgProjTransformer2(source.get(), nullptr, options.List());
        double extent[4];
        if (!transform ||
            GDALSuggestedWarpOutput2(source.get(), GDALGenImgProjTransform, transform, geoTransform,
                                     &width, &height, extent, 0) != CE_None) {
            std::abort();
        }
        GDALDestroyGenImgProjTransformer(transform);
    }

    // GDAL's warper into a MEM dataset.
    GDALDatasetH gdalWarp(const std::string& resampling, int threads) const {
        CPLStringList args;
        for (const char* a : {"-of", "MEM", "-ot", "Float32", "-dstnodata", "-99999", "-t_srs",
                              kTarget, "-ct", pipeline.c_str(), "-r", resampling.c_str()}) {
            args.AddString(a);
        }
        args.AddString("-multi");
        args.AddString("-wo");
        args.AddString(("NUM_THREADS=" + std::to_string(threads)).c_str());
        args.AddString("-te");
        for (const double v : {geoTransform[0], geoTransform[3] + height * geoTransform[5],
                               geoTransform[0] + width * geoTransform[1], geoTransform[3]}) {
            args.AddString(CPLSPrintf("%.17g", v));
        }
        args.AddString("-ts");
        args.AddString(std::to_string(width).c_str());
        args.AddString(std::to_string(height).c_str());
        GDALWarpAppOptions* options = GDALWarpAppOptionsNew(args.List(), nullptr);
        GDALDatasetH in[] = {source.get()};
        int usage = 0;
        GDALDatasetH out = GDALWarp("", nullptr, 1, in, options, &usage);
        GDALWarpAppOptionsFree(options);
        if (!out) std::abort();
        return out;
    }

    std::unique_ptr<engine::ProjTransformer> transformer() const {
        return engine::ProjTransformer::fromOperation(pipeline, sourceWkt, kTarget,
                                                      kSourceGeoTransform, geoTransform);
    }

    engine::WarpSettings settings(engine::Resampling r) const {
        engine::WarpSettings s;
        s.sourceWidth = s.sourceHeight = kSize;
        s.outputWidth = width;
        s.outputHeight = height;
        s.resampling = r;
        s.noData = kNoData;
        return s;
    }
};

const Work& work() {
    static const Work w;
    return w;
}

unsigned threadsOf(const benchmark::State& state) {
    return state.range(1) > 0 ? static_cast<unsigned>(state.range(1))
                              : std::max(1u, std::thread::hardware_concurrency());
}

void countCells(benchmark::State& state, double cpu, double cells, unsigned threads) {
    state.counters["threads"] = threads;
    state.counters["cpu_ns/cell"] = cpu * 1e9 / (cells * state.iterations());
    state.counters["cells/s"] =
        benchmark::Counter(cells * state.iterations(), benchmark::Counter::kIsRate);
}

// The kernel: bands of rows, each mapped and resampled by whichever thread takes it.
void BM_Kernel(benchmark::State& state) {
    const Work& w = work();
    const auto r = static_cast<engine::Resampling>(state.range(0));
    const unsigned threads = threadsOf(state);
    const auto transformer = w.transformer();
    std::vector<float> out(static_cast<size_t>(w.width) * w.height);
    double cpu = 0.0;
    for (auto _ : state) {
        const double start = processSeconds();
        const engine::Warper warper(*transformer, w.settings(r));
        std::atomic<int> next{0};
        const auto run = [&] {
            for (int band; (band = next++) * kBandRows < w.height;) {
                const int row = band * kBandRows;
                const engine::BlockMap map =
                    warper.map({0, row, w.width, std::min(kBandRows, w.height - row)});
                const engine::SourceWindow& win = map.window();
                const engine::SourceCells cells{
                    w.cells.data() + static_cast<size_t>(win.row) * kSize + win.column, kSize, win};
                warper.resample(map, cells, out.data() + static_cast<size_t>(row) * w.width,
                                w.width);
            }
        };
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < threads; ++t)
            pool.emplace_back(run);
        run();
        for (std::thread& t : pool)
            t.join();
        benchmark::DoNotOptimize(out.data());
        cpu += processSeconds() - start;
    }
    state.SetLabel(nameOf(r));
    countCells(state, cpu, static_cast<double>(w.width) * w.height, threads);
}

// GDAL's warper on the same work.
void BM_Gdal(benchmark::State& state) {
    const Work& w = work();
    const auto r = static_cast<engine::Resampling>(state.range(0));
    const unsigned threads = threadsOf(state);
    double cpu = 0.0;
    for (auto _ : state) {
        const double start = processSeconds();
        const Dataset out(w.gdalWarp(nameOf(r), static_cast<int>(threads)));
        cpu += processSeconds() - start;
    }
    state.SetLabel(nameOf(r));
    countCells(state, cpu, static_cast<double>(w.width) * w.height, threads);
}

// The transformation of one band of rows in the middle: the kernel's lattice, or PROJ for
// every cell.
void BM_Transformation(benchmark::State& state) {
    const Work& w = work();
    const bool exact = state.range(0) != 0;
    const auto transformer = w.transformer();
    const engine::Warper warper(*transformer, w.settings(engine::Resampling::bilinear));
    const int row = w.height / 2 / kBandRows * kBandRows;
    const size_t cells = static_cast<size_t>(w.width) * kBandRows;
    std::vector<double> x(cells), y(cells);
    std::vector<uint8_t> ok(cells);
    double cpu = 0.0;
    for (auto _ : state) {
        const double start = processSeconds();
        if (exact) {
            for (int r = 0; r < kBandRows; ++r) {
                for (int c = 0; c < w.width; ++c) {
                    x[static_cast<size_t>(r) * w.width + c] = c + 0.5;
                    y[static_cast<size_t>(r) * w.width + c] = row + r + 0.5;
                }
            }
            transformer->transform(cells, x.data(), y.data(), ok.data());
        } else {
            const engine::BlockMap map = warper.map({0, row, w.width, kBandRows});
            for (int r = 0; r < kBandRows; ++r) {
                const size_t at = static_cast<size_t>(r) * w.width;
                warper.positions(map, row + r, x.data() + at, y.data() + at, ok.data() + at);
            }
        }
        benchmark::DoNotOptimize(x.data());
        cpu += processSeconds() - start;
    }
    state.SetLabel(exact ? "PROJ per cell" : "lattice");
    countCells(state, cpu, static_cast<double>(cells), 1);
}

// Resampling 0 nearest, 1 bilinear, 2 cubic; threads 0: every hardware thread.
BENCHMARK(BM_Kernel)
    ->ArgsProduct({{0, 1, 2}, {1, 2, 0}})
    ->ArgNames({"resampling", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(10);
BENCHMARK(BM_Gdal)
    ->ArgsProduct({{0, 1, 2}, {1, 2, 0}})
    ->ArgNames({"resampling", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);
BENCHMARK(BM_Transformation)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("exact")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
