#include "engine/warp/Warper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/warp/Kernels.h"

namespace engine {

namespace {

// Control cells every kLattice columns and rows of the output (a power of two, so that the
// squares halve down to single cells and u, v below are exact).
constexpr int kLattice = 32;
// Points per edge of the output carried into the source for the scales, as gdalwarp samples
// a chunk's edges.
constexpr int kEdgeSteps = 21;

// Points to carry through the transformer, and their answers.
class Batch {
public:
    void add(double x, double y) {
        x_.push_back(x);
        y_.push_back(y);
    }
    void run(const PointTransformer& transformer) {
        ok_.assign(x_.size(), 0);
        if (!x_.empty()) transformer.transform(x_.size(), x_.data(), y_.data(), ok_.data());
        // A position that is not finite is none.
        for (size_t i = 0; i < x_.size(); ++i) {
            if (!std::isfinite(x_[i]) || !std::isfinite(y_[i])) ok_[i] = 0;
        }
    }
    size_t size() const { return x_.size(); }
    double x(size_t i) const { return x_[i]; }
    double y(size_t i) const { return y_[i]; }
    bool ok(size_t i) const { return ok_[i] != 0; }

private:
    std::vector<double> x_;
    std::vector<double> y_;
    std::vector<uint8_t> ok_;
};

// The position at (u, v) of a square between its corners (top left, top right, bottom left,
// bottom right): the one formula every interpolated position comes from.
inline double between(const double p[4], double u, double v) {
    const double left = p[0] + v * (p[2] - p[0]);
    const double right = p[1] + v * (p[3] - p[1]);
    return left + u * (right - left);
}

// gdalwarp's scale along one axis for an output of n cells whose edges reach [lo, hi] of a
// source axis of size cells.
double gdalScale(int n, double lo, double hi, int size) {
    const double floorLo = std::floor(std::max(0.0, lo));
    const double extent = std::min(static_cast<double>(size) - floorLo, hi - lo);
    return extent > 0.0 ? n / extent : 1.0;
}

// The extremes of the positions it is shown.
struct Extent {
    double lo[2] = {std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity()};
    double hi[2] = {-std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity()};

    void include(double x, double y) {
        lo[0] = std::min(lo[0], x);
        hi[0] = std::max(hi[0], x);
        lo[1] = std::min(lo[1], y);
        hi[1] = std::max(hi[1], y);
    }
    bool empty() const { return lo[0] > hi[0]; }
};

bool intersects(int column, int row, int size, const CellBlock& b) {
    return column < b.column + b.width && column + size > b.column && row < b.row + b.height &&
           row + size > b.row;
}

}  // namespace

bool SourceWindow::contains(const SourceWindow& o) const {
    if (o.empty()) return true;
    return o.column >= column && o.row >= row && o.column + o.width <= column + width &&
           o.row + o.height <= row + height;
}

Warper::Warper(const PointTransformer& transformer, const WarpSettings& settings)
    : transformer_(transformer), settings_(settings) {
    const WarpSettings& s = settings_;
    if (s.sourceWidth <= 0 || s.sourceHeight <= 0 || s.outputWidth <= 0 || s.outputHeight <= 0) {
        throw std::invalid_argument("warp: empty source or output grid");
    }
    if (!(s.tolerance > 0.0)) throw std::invalid_argument("warp: the tolerance must be above 0");
    if (!(s.scaleX >= 0.0) || !(s.scaleY >= 0.0)) {
        throw std::invalid_argument("warp: negative scale");
    }
    if (s.scaleX > 0.0 && s.scaleY > 0.0) return;

    // The output's edges, pixel edge to pixel edge; where any point fails, a grid over the whole
    // output besides, as gdalwarp does.
    Batch edges;
    const double w = s.outputWidth;
    const double h = s.outputHeight;
    for (int i = 0; i < kEdgeSteps; ++i) {
        const double t = static_cast<double>(i) / (kEdgeSteps - 1);
        edges.add(t * w, 0.0);
        edges.add(t * w, h);
        edges.add(0.0, t * h);
        edges.add(w, t * h);
    }
    edges.run(transformer_);
    bool failed = false;
    for (size_t i = 0; i < edges.size(); ++i)
        failed = failed || !edges.ok(i);
    Batch grid;
    if (failed) {
        for (int j = 0; j < kEdgeSteps; ++j) {
            for (int i = 0; i < kEdgeSteps; ++i) {
                grid.add(w * i / (kEdgeSteps - 1), h * j / (kEdgeSteps - 1));
            }
        }
        grid.run(transformer_);
    }
    Extent reached;
    for (const Batch* b : {&edges, &grid}) {
        for (size_t i = 0; i < b->size(); ++i) {
            if (b->ok(i)) reached.include(b->x(i), b->y(i));
        }
    }
    if (settings_.scaleX == 0.0) {
        settings_.scaleX =
            reached.empty() ? 1.0
                            : gdalScale(s.outputWidth, reached.lo[0], reached.hi[0], s.sourceWidth);
    }
    if (settings_.scaleY == 0.0) {
        settings_.scaleY = reached.empty() ? 1.0
                                           : gdalScale(s.outputHeight, reached.lo[1], reached.hi[1],
                                                       s.sourceHeight);
    }
}

BlockMap Warper::map(const CellBlock& block) const {
    const WarpSettings& s = settings_;
    if (block.column < 0 || block.row < 0 || block.width < 0 || block.height < 0 ||
        static_cast<long long>(block.column) + block.width > s.outputWidth ||
        static_cast<long long>(block.row) + block.height > s.outputHeight) {
        throw std::invalid_argument("warp: block outside the output grid");
    }
    BlockMap m;
    m.block_ = block;
    m.latticeStart_.assign(1, 0);
    if (block.width == 0 || block.height == 0) return m;

    const int c0 = block.column / kLattice;
    const int r0 = block.row / kLattice;
    const int columns = (block.column + block.width - 1) / kLattice - c0 + 1;
    const int rows = (block.row + block.height - 1) / kLattice - r0 + 1;
    m.latticeColumn_ = c0;
    m.latticeRow_ = r0;
    m.latticeColumns_ = columns;

    // A square waits with its nine points, row by row: corners (0, 2, 6, 8), edge midpoints and
    // centre. The lattice's own come from one grid at half its spacing, which neighbours share.
    using Square = BlockMap::Square;
    struct Pending {
        Square square;
        size_t lattice;
        double x[9];
        double y[9];
        uint8_t ok[9];
    };
    static constexpr int kCorners[4] = {0, 2, 6, 8};
    static constexpr int kChecked[5] = {1, 3, 4, 5, 7};
    const int half = kLattice / 2;
    const int pointColumns = 2 * columns + 1;
    Batch grid;
    for (int j = 0; j <= 2 * rows; ++j) {
        for (int i = 0; i < pointColumns; ++i) {
            grid.add(c0 * kLattice + i * half + 0.5, r0 * kLattice + j * half + 0.5);
        }
    }
    grid.run(transformer_);
    std::vector<Pending> pending;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            Pending p{{(c0 + i) * kLattice, (r0 + j) * kLattice, kLattice, {}, {}, {}},
                      static_cast<size_t>(j) * columns + i,
                      {},
                      {},
                      {}};
            for (int n = 0; n < 9; ++n) {
                const size_t at = static_cast<size_t>(2 * j + n / 3) * pointColumns + 2 * i + n % 3;
                p.x[n] = grid.x(at);
                p.y[n] = grid.y(at);
                p.ok[n] = grid.ok(at);
            }
            pending.push_back(p);
        }
    }

    // Each round keeps the squares whose interpolation between their corners meets the points
    // checked, and splits the others in four, whose corners are the points just checked; their
    // own points to check are carried next round.
    std::vector<Pending> done;
    bool known = true;  // the points of the squares pending are known
    while (!pending.empty()) {
        if (!known) {
            Batch checks;
            for (const Pending& p : pending) {
                const Square& q = p.square;
                if (q.size == 1) continue;
                for (const int n : kChecked) {
                    checks.add(q.column + (n % 3) * (q.size / 2) + 0.5,
                               q.row + (n / 3) * (q.size / 2) + 0.5);
                }
            }
            checks.run(transformer_);
            size_t k = 0;
            for (Pending& p : pending) {
                if (p.square.size == 1) continue;
                for (const int n : kChecked) {
                    p.x[n] = checks.x(k);
                    p.y[n] = checks.y(k);
                    p.ok[n] = checks.ok(k);
                    ++k;
                }
            }
        }
        std::vector<Pending> next;
        for (Pending& p : pending) {
            Square& q = p.square;
            for (int c = 0; c < 4; ++c) {
                q.x[c] = p.x[kCorners[c]];
                q.y[c] = p.y[kCorners[c]];
                q.ok[c] = p.ok[kCorners[c]];
            }
            bool fits = q.size == 1;
            if (!fits) {
                fits = q.ok[0] && q.ok[1] && q.ok[2] && q.ok[3];
                for (const int n : kChecked) {
                    if (!fits) break;
                    const double u = (n % 3) * 0.5;
                    const double v = (n / 3) * 0.5;
                    fits = p.ok[n] && std::hypot(between(q.x, u, v) - p.x[n],
                                                 between(q.y, u, v) - p.y[n]) <= s.tolerance;
                }
            }
            if (fits) {
                done.push_back(p);
                continue;
            }
            const int size = q.size / 2;
            for (int child = 0; child < 4; ++child) {
                const int cx = child % 2;
                const int cy = child / 2;
                Pending c{{q.column + cx * size, q.row + cy * size, size, {}, {}, {}},
                          p.lattice,
                          {},
                          {},
                          {}};
                if (!intersects(c.square.column, c.square.row, size, block)) continue;
                const int topLeft = cy * 3 + cx;
                const int at[4] = {topLeft, topLeft + 1, topLeft + 3, topLeft + 4};
                for (int n = 0; n < 4; ++n) {
                    c.x[kCorners[n]] = p.x[at[n]];
                    c.y[kCorners[n]] = p.y[at[n]];
                    c.ok[kCorners[n]] = p.ok[at[n]];
                }
                next.push_back(c);
            }
        }
        pending.swap(next);
        known = false;
    }

    std::sort(done.begin(), done.end(), [](const Pending& a, const Pending& b) {
        if (a.lattice != b.lattice) return a.lattice < b.lattice;
        if (a.square.column != b.square.column) return a.square.column < b.square.column;
        return a.square.row < b.square.row;
    });
    const size_t lattices = static_cast<size_t>(rows) * columns;
    m.latticeStart_.assign(lattices + 1, done.size());
    m.squares_.reserve(done.size());
    for (size_t i = done.size(); i-- > 0;)
        m.latticeStart_[done[i].lattice] = i;
    for (size_t l = lattices; l-- > 0;) {
        m.latticeStart_[l] = std::min(m.latticeStart_[l], m.latticeStart_[l + 1]);
    }
    for (const Pending& p : done)
        m.squares_.push_back(p.square);

    // The source cells read: around every position used. Within a square, the positions of
    // the cells in the block lie between those at the corners of the part in the block.
    Extent used;
    for (const Square& q : m.squares_) {
        if (q.size == 1) {
            if (q.ok[0]) used.include(q.x[0], q.y[0]);
            continue;
        }
        const double scale = 1.0 / q.size;
        const int columns[2] = {std::max(q.column, block.column),
                                std::min(q.column + q.size, block.column + block.width) - 1};
        const int rows[2] = {std::max(q.row, block.row),
                             std::min(q.row + q.size, block.row + block.height) - 1};
        for (const int c : columns) {
            for (const int r : rows) {
                const double u = (c - q.column) * scale;
                const double v = (r - q.row) * scale;
                used.include(between(q.x, u, v), between(q.y, u, v));
            }
        }
    }
    if (used.empty()) return m;
    const KernelShape kernel = kernelShape(s);
    // Only positions within the grid read cells: [a, b] is clamped to it first.
    const auto span = [](double a, double b, int reachCells, int size, int& first, int& count) {
        first = 0;
        count = 0;
        if (b < 0.0 || a >= size) return;
        a = std::max(a, 0.0);
        b = std::min(b, static_cast<double>(size));
        // One more cell each side than the kernels reach, for rounding.
        const int f = std::max(static_cast<int>(std::floor(a - 0.5)) - reachCells - 1, 0);
        const int t = std::min(static_cast<int>(std::floor(b)) + reachCells + 1, size - 1);
        first = f;
        count = t >= f ? t - f + 1 : 0;
    };
    span(used.lo[0], used.hi[0], kernel.tapsX / 2, s.sourceWidth, m.window_.column,
         m.window_.width);
    span(used.lo[1], used.hi[1], kernel.tapsY / 2, s.sourceHeight, m.window_.row, m.window_.height);
    if (m.window_.empty()) m.window_ = SourceWindow{};
    return m;
}

void Warper::positions(const BlockMap& map, int row, double* x, double* y, uint8_t* ok) const {
    const CellBlock& b = map.block_;
    if (row < b.row || row >= b.row + b.height) {
        throw std::invalid_argument("warp: row outside the block");
    }
    positions_(map, row, b.column, b.column + b.width, x, y, ok);
}

void Warper::positions_(const BlockMap& map, int row, int first, int end, double* x, double* y,
                        uint8_t* ok) {
    const size_t lattice =
        static_cast<size_t>(row / kLattice - map.latticeRow_) * map.latticeColumns_;
    const int lastLattice = (end - 1) / kLattice - map.latticeColumn_;
    for (int l = first / kLattice - map.latticeColumn_; l <= lastLattice; ++l) {
        for (size_t i = map.latticeStart_[lattice + l]; i < map.latticeStart_[lattice + l + 1];
             ++i) {
            const BlockMap::Square& q = map.squares_[i];
            if (row < q.row || row >= q.row + q.size) continue;
            const int from = std::max(q.column, first);
            const int to = std::min(q.column + q.size, end);
            if (from >= to) continue;
            const size_t at = static_cast<size_t>(from - first);
            if (q.size == 1) {
                x[at] = q.x[0];
                y[at] = q.y[0];
                ok[at] = q.ok[0];
                continue;
            }
            const double scale = 1.0 / q.size;
            const double v = (row - q.row) * scale;
            const double xl = q.x[0] + v * (q.x[2] - q.x[0]);
            const double xr = q.x[1] + v * (q.x[3] - q.x[1]);
            const double yl = q.y[0] + v * (q.y[2] - q.y[0]);
            const double yr = q.y[1] + v * (q.y[3] - q.y[1]);
            const double dx = xr - xl;
            const double dy = yr - yl;
            // The same arithmetic for every cell; locals, so that the loop vectorises.
            double* const px = x + at;
            double* const py = y + at;
            uint8_t* const pok = ok + at;
            const int skip = from - q.column;
            const int count = to - from;
            for (int k = 0; k < count; ++k) {
                const double u = (k + skip) * scale;
                px[k] = xl + u * dx;
                py[k] = yl + u * dy;
                pok[k] = 1;
            }
        }
    }
}

void Warper::resample(const BlockMap& map, const SourceCells& source, float* out,
                      ptrdiff_t outStride) const {
    const CellBlock& b = map.block_;
    if (b.width == 0 || b.height == 0) return;
    if (!out || outStride < b.width) throw std::invalid_argument("warp: no room for the block");
    const bool reads = !map.window_.empty();
    if (reads && (!source.cells || source.stride < source.window.width ||
                  !source.window.contains(map.window_))) {
        throw std::invalid_argument("warp: the source cells do not hold the block's window");
    }
    // Strips of kStrip columns, row by row, so that the source cells a strip reads stay in the
    // processor's caches.
    constexpr int kStrip = 256;
    std::vector<double> x(static_cast<size_t>(std::min(b.width, kStrip)));
    std::vector<double> y(x.size());
    std::vector<uint8_t> ok(x.size());
    const KernelSource src = reads ? KernelSource(source, settings_) : KernelSource(settings_);
    for (int strip = 0; strip < b.width; strip += kStrip) {
        const int n = std::min(kStrip, b.width - strip);
        for (int r = 0; r < b.height; ++r) {
            positions_(map, b.row + r, b.column + strip, b.column + strip + n, x.data(), y.data(),
                       ok.data());
            resampleRow(src, settings_, x.data(), y.data(), ok.data(), n,
                        out + static_cast<ptrdiff_t>(r) * outStride + strip);
        }
    }
}

}  // namespace engine
