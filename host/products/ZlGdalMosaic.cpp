// The GDAL half's mosaic: planning, warped members and the virtual dataset read into the
// writer (ZlMosaic).
#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

#include "host/CoorSysDisplayName.h"
#include "host/ReprojectionNet.h"
#include "host/TaskTexts.h"
#include "host/ZlCoordinateOperation.h"
#include "host/ZlGeoTiffConventions.h"
#include "host/ZlGridRules.h"
#include "host/ZlRawGrid.h"
#include "host/ZlTaskText.h"
#include "host/ZlWrittenFiles.h"
#include "host/base/ZlGridMetadata.h"
#include "host/base/ZlWriteFileException.h"
#include "host/cog/ZlCogWriter.h"
#include "host/cog/ZlTiling.h"
#include "host/cog/ZlWorkerPool.h"
#include "host/gdal/ZlGdal.h"
#include "host/gdal/ZlGdalHalf.h"
#include "host/products/ZlMosaic.h"
#include "host/products/ZlMosaicLayout.h"
#include "host/products/ZlMosaicPlan.h"
#include "host/products/ZlMosaicWriting.h"

namespace {

using zl_gdal::Dataset;
using zl_gdal::numberText;

// The no-data value of the members' grids and of the mosaic: the host's own.
constexpr double kNoData = ZlGridRules::kNoData;
// Rows read at a time: one row of tiles, fewer for a grid so wide that the bands waiting for the
// writer would take more than kBandBytes together.
constexpr uint32_t kBandRows = 128;
constexpr size_t kBandBytes = size_t{32} << 20;
// Reader threads, each with its own handle on the mosaic; bands read ahead of the writer.
constexpr unsigned kMaxReaders = 4;
constexpr uint32_t kBandsAhead = 2;
// Virtual files of one mosaic under a directory of /vsimem of its own; removed with it.
class VirtualFiles {
public:
    VirtualFiles() {
        static std::atomic<unsigned long> next{0};
        directory_ = "/vsimem/zlmosaic-" + std::to_string(next++) + "/";
    }

    // Writes text as the file name; returns its path.
    const std::string& put(const std::string& name, const std::string& text) {
        const zl_gdal::VirtualFile& file = files_.emplace_back(directory_ + name, text);
        if (!file.made()) {
            throw ZlReprojectionImpossibleException("cannot make the virtual file " + file.path());
        }
        if (!file.written()) {
            throw ZlReprojectionImpossibleException("cannot write the virtual file " + file.path());
        }
        return file.path();
    }

private:
    std::string directory_;
    std::deque<zl_gdal::VirtualFile> files_;  // a deque: its elements never move
};

}  // namespace

struct GdalMosaic : ZlMosaicImp {
    std::vector<ZlMosaic::Member> members;
    ZlMosaic::Options options;
    std::string crsWkt;
    std::string crsName;
    size_t systemCount = 0;
    // How each member outside the mosaic's system is carried into it (no pipeline for one in
    // it), and where each falls.
    std::vector<ZlCoordinateOperation> operations;
    ZlMosaicLayout layout;
    bool written = false;
    double validPercent = 0.0;

    const std::string& planCrsName() const override { return crsName; }
    const double* planGeoTransform() const override { return layout.geoTransform; }
    size_t planSystemCount() const override { return systemCount; }
    size_t planResampledCount() const override { return layout.resampledCount(); }
    bool planCellSizesDiffer() const override { return layout.cellSizesDiffer; }
    std::vector<std::pair<ZlCoordinateOperation, size_t>> planDatumShifts() const override;
    double writtenValidPercent() const override { return validPercent; }
    bool write(const std::string& path, const ZlGridMetadata& metadata, ZlTaskText* description,
               std::atomic<double>* progress, std::atomic<bool>* stop) override;

    void plan();
    std::string memberVrt(size_t i) const {
        const ZlMosaic::Member& m = members[i];
        return m.cells->vrtText(m.geoTransform, true, kNoData, m.crsWkt);
    }
    // GDAL's footprint and cell size of member i warped into the mosaic's system.
    ZlMosaicBounds suggestedFootprint(size_t i, double& cellSize) const;
    std::string mosaicVrt(VirtualFiles& files) const;
};

ZlMosaicBounds GdalMosaic::suggestedFootprint(size_t i, double& cellSize) const {
    zl_gdal::ErrorTrap trap;
    Dataset source(GDALOpen(memberVrt(i).c_str(), GA_ReadOnly));
    if (!source) {
        throw ZlMosaicMemberError(i, "its grid cannot be read: " + trap.text());
    }
    CPLStringList transformerOptions;
    transformerOptions.SetNameValue("DST_SRS", crsWkt.c_str());
    transformerOptions.SetNameValue("COORDINATE_OPERATION", operations[i].pipeline.c_str());
    void* transformer = GDALCreateGenImgProjTransformer2(static_cast<GDALDatasetH>(source.get()),
                                                         nullptr, transformerOptions.List());
    if (!transformer) {
        throw ZlMosaicMemberError(i, "no transformation into " + crsName + ": " + trap.text());
    }
    double gt[6];
    int columns = 0;
    int rows = 0;
    double extent[4];
    const CPLErr err =
        GDALSuggestedWarpOutput2(static_cast<GDALDatasetH>(source.get()), GDALGenImgProjTransform,
                                 transformer, gt, &columns, &rows, extent, 0);
    GDALDestroyGenImgProjTransformer(transformer);
    if (err != CE_None || columns < 1 || rows < 1) {
        throw ZlMosaicMemberError(i, "it cannot be mapped into " + crsName + ": " + trap.text());
    }
    cellSize = gt[1];
    ZlMosaicBounds b;
    b.west = extent[0];
    b.south = extent[1];
    b.east = extent[2];
    b.north = extent[3];
    return b;
}

void GdalMosaic::plan() {
    zl_gdal::ErrorTrap trap;
    const size_t n = members.size();
    if (n == 0) throw ZlReprojectionImpossibleException("a mosaic needs at least one grid");

    // The members' systems, each distinct one once, with the cells it holds.
    struct System {
        std::string wkt;
        OGRSpatialReference srs;
        uint64_t cells = 0;
    };
    std::vector<System> systems;
    std::vector<size_t> systemOf(n);
    for (size_t i = 0; i < n; ++i) {
        const ZlMosaic::Member& m = members[i];
        OGRSpatialReference memberSrs;
        const bool known = !m.crsWkt.empty() && zl_gdal::fromWkt(m.crsWkt, memberSrs);
        if (!m.crsWkt.empty() && !known) {
            throw ZlMosaicMemberError(i, "its coordinate system cannot be read");
        }
        size_t s = 0;
        for (; s < systems.size(); ++s) {
            if (systems[s].wkt == m.crsWkt) break;
            if (known && !systems[s].wkt.empty() && zl_gdal::sameSystem(systems[s].srs, memberSrs))
                break;
        }
        if (s == systems.size()) {
            systems.push_back(System{m.crsWkt, memberSrs, 0});
        }
        systems[s].cells += uint64_t{m.cells->width()} * m.cells->height();
        systemOf[i] = s;
    }
    systemCount = systems.size();

    // The mosaic's system, and which members are in it.
    OGRSpatialReference srs;
    std::vector<bool> native(n, false);
    if (!options.targetWkt.empty()) {
        if (!zl_gdal::fromWkt(options.targetWkt, srs) || !zl_gdal::isUsable(srs)) {
            throw ZlReprojectionImpossibleException("the target coordinate system is unusable");
        }
        crsWkt = zl_gdal::definitionOf(srs);
        for (size_t i = 0; i < n; ++i) {
            const System& s = systems[systemOf[i]];
            native[i] = !s.wkt.empty() && zl_gdal::sameSystem(s.srs, srs);
        }
    } else {
        size_t chosen = 0;
        for (size_t s = 1; s < systems.size(); ++s) {
            if (systems[s].cells > systems[chosen].cells) chosen = s;
        }
        crsWkt = systems[chosen].wkt;
        srs = systems[chosen].srs;
        for (size_t i = 0; i < n; ++i)
            native[i] = systemOf[i] == chosen;
    }
    crsName = crsWkt.empty() ? std::string() : CoorSysDisplayName(crsWkt);
    for (size_t i = 0; i < n; ++i) {
        if (native[i]) continue;
        if (crsWkt.empty()) {
            throw ZlMosaicMemberError(i, "it has a coordinate system and the others have none");
        }
        if (members[i].crsWkt.empty()) {
            throw ZlMosaicMemberError(i, "it has no coordinate system to bring it into " + crsName);
        }
    }

    // The operations and footprints in the mosaic's system, and the lattice.
    operations.assign(n, ZlCoordinateOperation());
    std::vector<ZlMosaicBounds> footprints(n);
    std::vector<double> suggestedCell(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        const ZlMosaic::Member& m = members[i];
        if (native[i]) {
            footprints[i] = ZlMosaicBoundsOf(m.geoTransform, m.cells->width(), m.cells->height());
            continue;
        }
        ZlCoordinateOperation& operation = operations[i];
        operation = ZlCoordinateOperationFor(m.crsWkt, crsWkt, m.geoTransform, m.cells->width(),
                                             m.cells->height());
        if (operation.pipeline.empty()) {
            throw ZlMosaicMemberError(i, "PROJ knows no operation into " + crsName);
        }
        if (operation.isBallpark() && !options.allowBallpark) {
            throw ZlMosaicMemberError(i, operation.ballparkRefusal(), true);
        }
        footprints[i] = suggestedFootprint(i, suggestedCell[i]);
    }
    layout = ZlLayOutMosaic(members, native, footprints, suggestedCell, options);
}

std::string GdalMosaic::mosaicVrt(VirtualFiles& files) const {
    zl_gdal::ErrorTrap trap;
    const char* algorithm = ReprojectionNet::ResamplingName(options.resampling);
    if (!algorithm) {
        throw ZlReprojectionImpossibleException("unknown resampling method " +
                                                std::to_string(options.resampling));
    }
    std::ostringstream vrt;
    vrt.precision(17);
    vrt << "<VRTDataset rasterXSize=\"" << layout.width << "\" rasterYSize=\"" << layout.height
        << "\">"
        << "<GeoTransform>";
    for (int k = 0; k < 6; ++k)
        vrt << (k ? ", " : "") << layout.geoTransform[k];
    vrt << "</GeoTransform><VRTRasterBand dataType=\"Float32\" band=\"1\">"
        << "<NoDataValue>" << kNoData << "</NoDataValue>";
    // The last source listed is painted last: the first member goes last, and no-data cells
    // are transparent, so a void never hides a neighbour's valid cell.
    for (size_t i = members.size(); i-- > 0;) {
        const ZlMosaicWindow& p = layout.windows[i];
        std::string source = files.put("m" + std::to_string(i) + ".vrt", memberVrt(i));
        int64_t sourceColumns = p.columns;
        int64_t sourceRows = p.rows;
        if (p.resampled) {
            // The member warped onto its window of the lattice, as gdalwarp would.
            Dataset grid(GDALOpen(source.c_str(), GA_ReadOnly));
            if (!grid) throw ZlMosaicMemberError(i, "its grid cannot be read: " + trap.text());
            const double cellX = layout.cellX;
            const double cellY = layout.cellY;
            const double west = layout.geoTransform[0] + p.column * cellX;
            const double north = layout.geoTransform[3] - p.row * cellY;
            const zl_gdal::WarpOptions warpOptions = zl_gdal::newWarpOptions(
                crsWkt, algorithm, &kNoData, kNoData,
                {"-te", numberText(west), numberText(north - p.rows * cellY),
                 numberText(west + p.columns * cellX), numberText(north), "-ts",
                 std::to_string(p.columns), std::to_string(p.rows), "-ct", operations[i].pipeline});
            if (!warpOptions) {
                throw ZlMosaicMemberError(i, "its warp cannot start: " + trap.text());
            }
            zl_gdal::WarpPlan plan;
            if (!zl_gdal::planWarp(grid.get(), warpOptions, plan)) {
                throw ZlMosaicMemberError(i,
                                          "no transformation into " + crsName + ": " + trap.text());
            }
            source = files.put("w" + std::to_string(i) + ".vrt", plan.vrt);
        }
        vrt << "<ComplexSource><SourceFilename relativeToVRT=\"0\">" << zl_gdal::xmlEscaped(source)
            << "</SourceFilename><SourceBand>1</SourceBand>"
            << "<SrcRect xOff=\"0\" yOff=\"0\" xSize=\"" << sourceColumns << "\" ySize=\""
            << sourceRows << "\"/><DstRect xOff=\"" << p.column << "\" yOff=\"" << p.row
            << "\" xSize=\"" << p.columns << "\" ySize=\"" << p.rows << "\"/>"
            << "<NODATA>" << kNoData << "</NODATA></ComplexSource>";
    }
    vrt << "</VRTRasterBand></VRTDataset>";
    return vrt.str();
}

namespace {

// Bands of rows read on a few threads, each with its own handle on the mosaic, and handed to
// the writer in order; at most kBandsAhead bands per reader wait ahead of it.
class BandReader : public ZlMosaicBands {
public:
    BandReader(const std::string& vrt, uint32_t width, uint32_t height, unsigned readers,
               std::atomic<bool>* stop)
        : vrt_(vrt), width_(width), height_(height), stop_(stop) {
        readers = std::max(1u, std::min(readers, (height + kBandRows - 1) / kBandRows));
        window_ = readers * kBandsAhead;
        const size_t rowBytes = size_t{width} * sizeof(float) * window_;
        rows_ = static_cast<uint32_t>(
            std::clamp<size_t>(kBandBytes / rowBytes, 1, std::min(kBandRows, height)));
        bands_ = (height + rows_ - 1) / rows_;
        try {
            for (unsigned t = 0; t < readers; ++t)
                threads_.emplace_back([this] { read_(); });
        } catch (...) {
            stopAll_();
            throw;
        }
    }
    ~BandReader() override { stopAll_(); }
    BandReader(const BandReader&) = delete;
    BandReader& operator=(const BandReader&) = delete;

    uint32_t bands() const override { return bands_; }
    uint32_t rows() const override { return rows_; }

    // Throws what a reader met.
    const float* take(uint32_t b) override {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return failure_ || stopped_ || ready_.count(b) > 0; });
        if (failure_) std::rethrow_exception(failure_);
        if (ready_.count(b) == 0) return nullptr;
        current_ = std::move(ready_[b]);
        ready_.erase(b);
        taken_ = b + 1;
        changed_.notify_all();
        return current_.data();
    }

private:
    void read_() {
        try {
            zl_gdal::ErrorTrap trap;
            Dataset mosaic(GDALOpen(vrt_.c_str(), GA_ReadOnly));
            if (!mosaic)
                throw ZlReprojectionImpossibleException("the mosaic cannot be read: " +
                                                        trap.text());
            GDALRasterBandH band = GDALGetRasterBand(static_cast<GDALDatasetH>(mosaic.get()), 1);
            for (;;) {
                uint32_t b = 0;
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    changed_.wait(lock, [&] { return ending_ || next_ < taken_ + window_; });
                    if (ending_ || next_ >= bands_) return;
                    b = next_++;
                }
                if (stop_ && stop_->load()) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    stopped_ = true;
                    changed_.notify_all();
                    return;
                }
                const uint32_t row = b * rows_;
                const uint32_t rows = std::min(rows_, height_ - row);
                std::vector<float> cells(size_t{width_} * rows);
                if (GDALRasterIO(band, GF_Read, 0, static_cast<int>(row), static_cast<int>(width_),
                                 static_cast<int>(rows), cells.data(), static_cast<int>(width_),
                                 static_cast<int>(rows), GDT_Float32, 0, 0) != CE_None) {
                    throw ZlReprojectionImpossibleException("the mosaic's rows cannot be read: " +
                                                            trap.text());
                }
                std::lock_guard<std::mutex> lock(mutex_);
                ready_[b] = std::move(cells);
                changed_.notify_all();
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            changed_.notify_all();
        }
    }

    void stopAll_() noexcept {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
            changed_.notify_all();
        }
        for (std::thread& t : threads_) {
            if (t.joinable()) t.join();
        }
        threads_.clear();
    }

    const std::string& vrt_;
    uint32_t width_;
    uint32_t height_;
    std::atomic<bool>* stop_;
    uint32_t rows_ = 1;
    uint32_t bands_ = 0;
    uint32_t window_ = 1;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<uint32_t, std::vector<float>> ready_;
    std::vector<float> current_;  // the band taken last
    uint32_t next_ = 0;           // the next band a reader takes
    uint32_t taken_ = 0;          // bands handed to the writer
    bool ending_ = false;         // the owner is done: the readers end
    bool stopped_ = false;        // a reader ended on the stop flag
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

}  // namespace

bool GdalMosaic::write(const std::string& path, const ZlGridMetadata& metadata,
                       ZlTaskText* description, std::atomic<double>* progress,
                       std::atomic<bool>* stop) {
    if (written) throw ZlWriteFileException(path, "the mosaic was written already");
    written = true;
    if (description) description->set(kTaskMosaicking);
    if (progress) progress->store(0.0);

    VirtualFiles files;
    const std::string vrt = mosaicVrt(files);
    std::string shifts;
    for (const auto& [operation, count] : planDatumShifts()) {
        shifts += (shifts.empty() ? "" : "; ") + operation.text();
    }
    const auto openBands = [&]() -> std::unique_ptr<ZlMosaicBands> {
        const unsigned readers = std::min(kMaxReaders, ZlWorkerPool::configuredThreads());
        return std::make_unique<BandReader>(vrt, layout.width, layout.height, readers, stop);
    };
    return ZlWriteMosaic(path, layout, crsWkt, crsName, metadata, shifts, zl_geotiff::cogEncoding(),
                         openBands, description, progress, stop, validPercent);
}

std::vector<std::pair<ZlCoordinateOperation, size_t>> GdalMosaic::planDatumShifts() const {
    std::vector<std::pair<ZlCoordinateOperation, size_t>> shifts;
    for (const ZlCoordinateOperation& operation : operations) {
        if (!operation.changesDatum()) continue;
        auto same = std::find_if(shifts.begin(), shifts.end(), [&operation](const auto& s) {
            return s.first.text() == operation.text();
        });
        if (same == shifts.end()) {
            shifts.emplace_back(operation, 1);
        } else {
            ++same->second;
        }
    }
    return shifts;
}

std::unique_ptr<ZlMosaicImp> zl_gdal::planMosaic(std::vector<ZlMosaic::Member> members,
                                                 const ZlMosaic::Options& options) {
    ensureInit();
    auto mosaic = std::make_unique<GdalMosaic>();
    mosaic->members = std::move(members);
    mosaic->options = options;
    mosaic->plan();
    return mosaic;
}
