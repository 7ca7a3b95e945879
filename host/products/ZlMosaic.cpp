#include "host/products/ZlMosaic.h"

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
#include "host/ZlGridRules.h"
#include "host/ZlRawGrid.h"
#include "host/ZlTaskText.h"
#include "host/base/ProcessTerminatedException.h"
#include "host/base/ZlGridMetadata.h"
#include "host/base/ZlStopFlag.h"
#include "host/base/ZlWriteFileException.h"
#include "host/cog/ZlCogWriter.h"
#include "host/cog/ZlTiling.h"
#include "host/cog/ZlWorkerPool.h"
#include "host/gdal/ZlGdal.h"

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
// How far from a whole number of cells an origin may be and still count as on the lattice
// (in cells): coordinates of 30 m cells near 5e6 carry about 1e-9 m of rounding.
constexpr double kLatticeTolerance = 1e-6;

// The footprint of a grid on the ground: west, south, east, north.
struct Bounds {
    double west = 0, south = 0, east = 0, north = 0;
};

Bounds boundsOf(const double gt[6], uint32_t width, uint32_t height) {
    Bounds b;
    b.west = gt[0];
    b.east = gt[0] + gt[1] * width;
    b.north = gt[3];
    b.south = gt[3] + gt[5] * height;
    if (b.south > b.north) std::swap(b.south, b.north);
    return b;
}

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

struct ZlMosaicImp {
    struct Placed {
        bool resampled = false;
        // How a member outside the mosaic's system is carried into it (no pipeline for one in it).
        ZlCoordinateOperation operation;
        // Its window on the mosaic's grid (column, row, size).
        int64_t column = 0, row = 0, columns = 0, rows = 0;
    };

    std::vector<ZlMosaic::Member> members;
    ZlMosaic::Options options;
    std::string crsWkt;
    std::string crsName;
    size_t systemCount = 0;
    bool cellSizesDiffer = false;
    double cellX = 0, cellY = 0;
    double geoTransform[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    uint32_t width = 0, height = 0;
    std::vector<Placed> placed;
    bool written = false;
    double validPercent = 0.0;

    void plan(const std::atomic<bool>* stop);
    std::string memberVrt(size_t i) const {
        const ZlMosaic::Member& m = members[i];
        return m.cells->vrtText(m.geoTransform, true, kNoData, m.crsWkt);
    }
    // GDAL's footprint and cell size of member i warped into the mosaic's system.
    Bounds suggestedFootprint(size_t i, double& cellSize) const;
    // "" once stop turns true.
    std::string mosaicVrt(VirtualFiles& files, const std::atomic<bool>* stop) const;
};

Bounds ZlMosaicImp::suggestedFootprint(size_t i, double& cellSize) const {
    zl_gdal::ErrorTrap trap;
    Dataset source(GDALOpen(memberVrt(i).c_str(), GA_ReadOnly));
    if (!source) {
        throw ZlMosaicMemberError(i, "its grid cannot be read: " + trap.text());
    }
    CPLStringList transformerOptions;
    transformerOptions.SetNameValue("DST_SRS", crsWkt.c_str());
    transformerOptions.SetNameValue("COORDINATE_OPERATION", placed[i].operation.pipeline.c_str());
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
    Bounds b;
    b.west = extent[0];
    b.south = extent[1];
    b.east = extent[2];
    b.north = extent[3];
    return b;
}

void ZlMosaicImp::plan(const std::atomic<bool>* stop) {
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
        crsWkt = zl_gdal::toWkt(srs);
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

    // The lattice's cell size and anchor.
    placed.assign(n, Placed());
    std::vector<Bounds> footprints(n);  // in the mosaic's system
    std::vector<double> suggestedCell(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        if (stop && stop->load()) throw ProcessTerminatedException();
        if (!native[i]) {
            const ZlMosaic::Member& m = members[i];
            ZlCoordinateOperation& operation = placed[i].operation;
            operation = ZlCoordinateOperationFor(m.crsWkt, crsWkt, m.geoTransform, m.cells->width(),
                                                 m.cells->height());
            if (operation.pipeline.empty()) {
                throw ZlMosaicMemberError(i, "PROJ knows no operation into " + crsName);
            }
            if (operation.isBallpark() && !options.allowBallpark) {
                throw ZlMosaicMemberError(i, operation.ballparkRefusal(), true);
            }
        }
        if (native[i]) {
            footprints[i] = boundsOf(members[i].geoTransform, members[i].cells->width(),
                                     members[i].cells->height());
        } else {
            footprints[i] = suggestedFootprint(i, suggestedCell[i]);
        }
    }
    double anchorX = 0.0;
    double anchorY = 0.0;
    const auto sizeOf = [this](size_t i, double& x, double& y) {
        x = std::fabs(members[i].geoTransform[1]);
        y = std::fabs(members[i].geoTransform[5]);
    };
    const auto sameSize = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * b; };
    if (options.resolutionX > 0.0 && options.resolutionY > 0.0) {
        cellX = options.resolutionX;
        cellY = options.resolutionY;
    } else {
        size_t finest = n;
        for (size_t i = 0; i < n; ++i) {
            if (!native[i]) continue;
            double x, y;
            sizeOf(i, x, y);
            if (finest == n) {
                finest = i;
                cellX = x;
                cellY = y;
                continue;
            }
            if (!sameSize(x, cellX) || !sameSize(y, cellY)) cellSizesDiffer = true;
            if (x * y < cellX * cellY && !(sameSize(x, cellX) && sameSize(y, cellY))) {
                finest = i;
                cellX = x;
                cellY = y;
            }
        }
        if (finest == n) {
            for (size_t i = 0; i < n; ++i) {
                if (cellX == 0.0 || suggestedCell[i] < cellX) cellX = suggestedCell[i];
            }
            cellY = cellX;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        double x, y;
        sizeOf(i, x, y);
        if (native[i] && sameSize(x, cellX) && sameSize(y, cellY)) {
            anchorX = members[i].geoTransform[0];
            anchorY = members[i].geoTransform[3];
            break;
        }
    }
    if (!(cellX > 0.0) || !(cellY > 0.0) || !std::isfinite(cellX) || !std::isfinite(cellY)) {
        throw ZlReprojectionImpossibleException("the mosaic's cell size cannot be found");
    }

    // Whole cells from the anchor.
    const auto cellsFrom = [](double from, double to, double cell) { return (to - from) / cell; };
    const auto whole = [](double cells) {
        return std::fabs(cells - std::round(cells)) <= kLatticeTolerance;
    };
    Bounds all = footprints[0];
    for (const Bounds& f : footprints) {
        all.west = std::min(all.west, f.west);
        all.south = std::min(all.south, f.south);
        all.east = std::max(all.east, f.east);
        all.north = std::max(all.north, f.north);
    }
    const double firstColumn = std::floor(cellsFrom(anchorX, all.west, cellX) + kLatticeTolerance);
    const double lastColumn = std::ceil(cellsFrom(anchorX, all.east, cellX) - kLatticeTolerance);
    const double topRow = std::floor(cellsFrom(all.north, anchorY, cellY) + kLatticeTolerance);
    const double bottomRow = std::ceil(cellsFrom(all.south, anchorY, cellY) - kLatticeTolerance);
    const double columns = lastColumn - firstColumn;
    const double rows = bottomRow - topRow;
    if (!(columns >= 1.0) || !(rows >= 1.0) || columns > INT_MAX || rows > INT_MAX) {
        throw ZlReprojectionImpossibleException(
            "the mosaic would be " + numberText(columns) + " x " + numberText(rows) +
            " cells; a grid has 1 to 2147483647 columns and rows");
    }
    width = static_cast<uint32_t>(columns);
    height = static_cast<uint32_t>(rows);
    geoTransform[0] = anchorX + firstColumn * cellX;
    geoTransform[1] = cellX;
    geoTransform[2] = 0.0;
    geoTransform[3] = anchorY - topRow * cellY;
    geoTransform[4] = 0.0;
    geoTransform[5] = -cellY;

    // Each member's window on the grid.
    for (size_t i = 0; i < n; ++i) {
        Placed& p = placed[i];
        const Bounds& footprint = footprints[i];
        const ZlMosaic::Member& m = members[i];
        double x, y;
        sizeOf(i, x, y);
        const double column = cellsFrom(geoTransform[0], m.geoTransform[0], cellX);
        const double row = cellsFrom(m.geoTransform[3], geoTransform[3], cellY);
        const bool onLattice = native[i] && sameSize(x, cellX) && sameSize(y, cellY) &&
                               m.geoTransform[1] > 0 && m.geoTransform[5] < 0 &&
                               m.geoTransform[2] == 0 && m.geoTransform[4] == 0 && whole(column) &&
                               whole(row);
        p.resampled = !onLattice;
        if (onLattice) {
            p.column = std::llround(column);
            p.row = std::llround(row);
            p.columns = m.cells->width();
            p.rows = m.cells->height();
        } else {
            const double left =
                std::floor(cellsFrom(geoTransform[0], footprint.west, cellX) + kLatticeTolerance);
            const double right =
                std::ceil(cellsFrom(geoTransform[0], footprint.east, cellX) - kLatticeTolerance);
            const double top =
                std::floor(cellsFrom(footprint.north, geoTransform[3], cellY) + kLatticeTolerance);
            const double bottom =
                std::ceil(cellsFrom(footprint.south, geoTransform[3], cellY) - kLatticeTolerance);
            p.column = static_cast<int64_t>(std::max(left, 0.0));
            p.row = static_cast<int64_t>(std::max(top, 0.0));
            p.columns = std::min<int64_t>(static_cast<int64_t>(right), width) - p.column;
            p.rows = std::min<int64_t>(static_cast<int64_t>(bottom), height) - p.row;
            if (p.columns < 1 || p.rows < 1) {
                throw ZlMosaicMemberError(i, "it covers no cell of the mosaic");
            }
        }
    }
}

std::string ZlMosaicImp::mosaicVrt(VirtualFiles& files, const std::atomic<bool>* stop) const {
    zl_gdal::ErrorTrap trap;
    const char* algorithm = ReprojectionNet::ResamplingName(options.resampling);
    if (!algorithm) {
        throw ZlReprojectionImpossibleException("unknown resampling method " +
                                                std::to_string(options.resampling));
    }
    std::ostringstream vrt;
    vrt.precision(17);
    vrt << "<VRTDataset rasterXSize=\"" << width << "\" rasterYSize=\"" << height << "\">"
        << "<GeoTransform>";
    for (int k = 0; k < 6; ++k)
        vrt << (k ? ", " : "") << geoTransform[k];
    vrt << "</GeoTransform><VRTRasterBand dataType=\"Float32\" band=\"1\">"
        << "<NoDataValue>" << kNoData << "</NoDataValue>";
    // The last source listed is painted last: the first member goes last, and no-data cells
    // are transparent, so a void never hides a neighbour's valid cell.
    for (size_t i = members.size(); i-- > 0;) {
        if (stop && stop->load()) return {};
        const Placed& p = placed[i];
        std::string source = files.put("m" + std::to_string(i) + ".vrt", memberVrt(i));
        int64_t sourceColumns = p.columns;
        int64_t sourceRows = p.rows;
        if (p.resampled) {
            // The member warped onto its window of the lattice, as gdalwarp would.
            Dataset grid(GDALOpen(source.c_str(), GA_ReadOnly));
            if (!grid) throw ZlMosaicMemberError(i, "its grid cannot be read: " + trap.text());
            const double west = geoTransform[0] + p.column * cellX;
            const double north = geoTransform[3] - p.row * cellY;
            const zl_gdal::WarpOptions warpOptions = zl_gdal::newWarpOptions(
                crsWkt, algorithm, &kNoData, kNoData,
                {"-te", numberText(west), numberText(north - p.rows * cellY),
                 numberText(west + p.columns * cellX), numberText(north), "-ts",
                 std::to_string(p.columns), std::to_string(p.rows), "-ct", p.operation.pipeline});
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

ZlMosaic::ZlMosaic(std::vector<Member> members, const Options& options,
                   const std::atomic<bool>* stop)
    : imp_(std::make_unique<ZlMosaicImp>()) {
    zl_gdal::ensureInit();
    imp_->members = std::move(members);
    imp_->options = options;
    imp_->plan(stop);
}

ZlMosaic::~ZlMosaic() = default;

const std::string& ZlMosaic::crsName() const {
    return imp_->crsName;
}
const double* ZlMosaic::geoTransform() const {
    return imp_->geoTransform;
}
size_t ZlMosaic::systemCount() const {
    return imp_->systemCount;
}
size_t ZlMosaic::resampledCount() const {
    return static_cast<size_t>(
        std::count_if(imp_->placed.begin(), imp_->placed.end(),
                      [](const ZlMosaicImp::Placed& p) { return p.resampled; }));
}
bool ZlMosaic::cellSizesDiffer() const {
    return imp_->cellSizesDiffer;
}
std::vector<std::pair<ZlCoordinateOperation, size_t>> ZlMosaic::datumShifts() const {
    std::vector<std::pair<ZlCoordinateOperation, size_t>> shifts;
    for (const ZlMosaicImp::Placed& p : imp_->placed) {
        if (!p.operation.changesDatum()) continue;
        auto same = std::find_if(shifts.begin(), shifts.end(), [&p](const auto& s) {
            return s.first.text() == p.operation.text();
        });
        if (same == shifts.end()) {
            shifts.emplace_back(p.operation, 1);
        } else {
            ++same->second;
        }
    }
    return shifts;
}
double ZlMosaic::validPercent() const {
    return imp_->validPercent;
}

namespace {

// Bands of rows read on a few threads, each with its own handle on the mosaic, and handed to
// the writer in order; at most kBandsAhead bands per reader wait ahead of it.
class BandReader {
public:
    BandReader(const std::string& vrt, uint32_t width, uint32_t height, unsigned readers,
               ZlStopFlag* stop)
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
    ~BandReader() { stopAll_(); }
    BandReader(const BandReader&) = delete;
    BandReader& operator=(const BandReader&) = delete;

    uint32_t bands() const { return bands_; }
    uint32_t rows() const { return rows_; }  // rows of each band but the last

    // The cells of band b (the bands are taken in order from 0); empty once the stop flag
    // ended the reading. Throws what a reader met.
    std::vector<float> take(uint32_t b) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return failure_ || stopped_ || ready_.count(b) > 0; });
        if (failure_) std::rethrow_exception(failure_);
        if (ready_.count(b) == 0) return {};
        std::vector<float> cells = std::move(ready_[b]);
        ready_.erase(b);
        taken_ = b + 1;
        changed_.notify_all();
        return cells;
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
                if (ZlStopRequested(stop_)) {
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
    ZlStopFlag* stop_;
    uint32_t rows_ = 1;
    uint32_t bands_ = 0;
    uint32_t window_ = 1;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<uint32_t, std::vector<float>> ready_;
    uint32_t next_ = 0;     // the next band a reader takes
    uint32_t taken_ = 0;    // bands handed to the writer
    bool ending_ = false;   // the owner is done: the readers end
    bool stopped_ = false;  // a reader ended on the stop flag
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

}  // namespace

bool ZlMosaic::write(const std::string& path, const ZlGridMetadata& metadata,
                     ZlTaskText* description, std::atomic<double>* progress, ZlStopFlag* stop) {
    if (imp_->written) throw ZlWriteFileException(path, "the mosaic was written already");
    imp_->written = true;
    const auto stopped = [stop] { return ZlStopRequested(stop); };
    if (description) description->set(kTaskMosaicking);
    if (progress) progress->store(0.0);

    VirtualFiles files;
    const std::string vrt = imp_->mosaicVrt(files, stop);
    if (vrt.empty()) return false;

    ZlCogProfile profile;
    profile.width = imp_->width;
    profile.height = imp_->height;
    profile.tileWidth = ZlTiling::tileSize(0, imp_->width);
    profile.tileHeight = ZlTiling::tileSize(0, imp_->height);
    std::copy(imp_->geoTransform, imp_->geoTransform + 6, profile.geoTransform);
    profile.hasNoData = true;
    profile.noData = kNoData;
    profile.computeOverviews = ZlGridRules::carriesPyramid(profile.width, profile.height);
    ZlCogWriter writer(path, profile, zl_gdal::cogEncoding());
    writer.setCrs(imp_->crsWkt);
    ZlGridMetadata recorded = metadata;
    std::string shifts;
    for (const auto& [operation, count] : datumShifts()) {
        shifts += (shifts.empty() ? "" : "; ") + operation.text();
    }
    recorded.set(ZlCoordinateOperation::kMetadataItem, shifts);
    writer.setMetadata(recorded);

    // A stop returns with the writer unfinished: it empties the destination as it goes.
    {
        const unsigned readers = std::min(kMaxReaders, ZlWorkerPool::configuredThreads());
        BandReader reader(vrt, imp_->width, imp_->height, readers, stop);
        for (uint32_t b = 0; b < reader.bands(); ++b) {
            if (stopped()) return false;
            const std::vector<float> cells = reader.take(b);
            if (cells.empty()) return false;
            const uint32_t row = b * reader.rows();
            writer.writeRows(row, static_cast<uint32_t>(cells.size() / imp_->width), cells.data());
            if (progress) progress->store(100.0 * (b + 1) / reader.bands());
        }
    }
    if (stopped()) return false;
    const uint64_t valid = writer.validCells();
    const uint64_t cells = uint64_t{imp_->width} * imp_->height;
    if (valid == 0) {
        throw ZlReprojectionImpossibleException(
            "none of the mosaic's " + std::to_string(cells) +
            " cells holds an elevation: the transfers hold only voids where they fall on its grid");
    }
    imp_->validPercent = 100.0 * static_cast<double>(valid) / static_cast<double>(cells);
    // The writer sets the progress to 0 as it starts.
    if (description) description->set(kTaskWritingFile);
    return writer.finish(profile.computeOverviews, progress, stop);
}

ZlGridMetadata ZlMosaic::mergedMetadata(const std::vector<const ZlGridMetadata*>& members,
                                        const std::vector<std::string>& titles) {
    ZlGridMetadata merged;
    const size_t n = titles.size();
    merged.set("TITLE", "Mosaic of " + std::to_string(n) + (n == 1 ? " quad" : " quads"));
    std::string list;
    for (const std::string& title : titles)
        list += (list.empty() ? "" : "; ") + title;
    merged.set("MOSAIC_MEMBERS", list);
    if (members.empty()) return merged;
    const ZlGridMetadata& first = *members.front();
    const auto agreed = [&members, &first](const auto& valueOf) {
        for (const ZlGridMetadata* m : members) {
            if (valueOf(*m) != valueOf(first)) return false;
        }
        return true;
    };
    for (const auto& [name, value] : first.items) {
        if (name == "TITLE") continue;
        const std::string itemName = name;
        if (agreed([&itemName](const ZlGridMetadata& m) { return m.get(itemName); })) {
            merged.set(name, value);
        }
    }
    if (agreed([](const ZlGridMetadata& m) { return m.bandDescription; })) {
        merged.bandDescription = first.bandDescription;
    }
    if (agreed([](const ZlGridMetadata& m) { return m.unitType; })) {
        merged.unitType = first.unitType;
    }
    if (agreed([](const ZlGridMetadata& m) { return m.verticalSystem; })) {
        merged.verticalSystem = first.verticalSystem;
    }
    return merged;
}
