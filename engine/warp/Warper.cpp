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
    size_t add(double x, double y) {
        x_.push_back(x);
        y_.push_back(y);
        return x_.size() - 1;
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
    double lo[2] = {std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity()};
    double hi[2] = {-lo[0], -lo[1]};
    for (const Batch* b : {&edges, &grid}) {
        for (size_t i = 0; i < b->size(); ++i) {
            if (!b->ok(i)) continue;
            lo[0] = std::min(lo[0], b->x(i));
            hi[0] = std::max(hi[0], b->x(i));
            lo[1] = std::min(lo[1], b->y(i));
            hi[1] = std::max(hi[1], b->y(i));
        }
    }
    const bool reached = lo[0] <= hi[0];
    if (settings_.scaleX == 0.0) {
        settings_.scaleX = reached ? gdalScale(s.outputWidth, lo[0], hi[0], s.sourceWidth) : 1.0;
    }
    if (settings_.scaleY == 0.0) {
        settings_.scaleY = reached ? gdalScale(s.outputHeight, lo[1], hi[1], s.sourceHeight) : 1.0;
    }
}

BlockMap Warper::map(const CellBlock& block) const {
    const WarpSettings& s = settings_;
    if (block.column < 0 || block.row < 0 || block.width < 0 || block.height < 0 ||
        block.column + block.width > s.outputWidth || block.row + block.height > s.outputHeight) {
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

    // The lattice's control cells over the block, at their centres.
    Batch nodes;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            nodes.add((c0 + i) * kLattice + 0.5, (r0 + j) * kLattice + 0.5);
        }
    }
    nodes.run(transformer_);

    using Square = BlockMap::Square;
    struct Pending {
        Square square;
        size_t lattice;
    };
    std::vector<Pending> pending;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            Pending p{{(c0 + i) * kLattice, (r0 + j) * kLattice, kLattice, {}, {}, {}},
                      static_cast<size_t>(j) * columns + i};
            const size_t corner[4] = {
                static_cast<size_t>(j) * (columns + 1) + i,
                static_cast<size_t>(j) * (columns + 1) + i + 1,
                static_cast<size_t>(j + 1) * (columns + 1) + i,
                static_cast<size_t>(j + 1) * (columns + 1) + i + 1,
            };
            for (int k = 0; k < 4; ++k) {
                p.square.x[k] = nodes.x(corner[k]);
                p.square.y[k] = nodes.y(corner[k]);
                p.square.ok[k] = nodes.ok(corner[k]);
            }
            pending.push_back(p);
        }
    }

    // Each round checks the squares left at their edge midpoints and centre (top, left, right,
    // bottom, centre): those that fit are kept, the others split in four, whose corners are the
    // points just checked.
    std::vector<Pending> done;
    while (!pending.empty()) {
        Batch checks;
        for (const Pending& p : pending) {
            const Square& q = p.square;
            if (q.size == 1) continue;
            const int half = q.size / 2;
            checks.add(q.column + half + 0.5, q.row + 0.5);
            checks.add(q.column + 0.5, q.row + half + 0.5);
            checks.add(q.column + q.size + 0.5, q.row + half + 0.5);
            checks.add(q.column + half + 0.5, q.row + q.size + 0.5);
            checks.add(q.column + half + 0.5, q.row + half + 0.5);
        }
        checks.run(transformer_);
        std::vector<Pending> next;
        size_t k = 0;
        for (const Pending& p : pending) {
            const Square& q = p.square;
            if (q.size == 1) {
                done.push_back(p);
                continue;
            }
            const size_t first = k;
            k += 5;
            static constexpr double kAt[5][2] = {
                {0.5, 0.0}, {0.0, 0.5}, {1.0, 0.5}, {0.5, 1.0}, {0.5, 0.5}};
            bool fits = q.ok[0] && q.ok[1] && q.ok[2] && q.ok[3];
            for (int c = 0; c < 5 && fits; ++c) {
                const size_t i = first + c;
                fits = checks.ok(i) &&
                       std::hypot(between(q.x, kAt[c][0], kAt[c][1]) - checks.x(i),
                                  between(q.y, kAt[c][0], kAt[c][1]) - checks.y(i)) <= s.tolerance;
            }
            if (fits) {
                done.push_back(p);
                continue;
            }
            // The nine points of the square: corners and those checked, row by row.
            double x[9], y[9];
            uint8_t ok[9];
            const size_t order[9] = {0, 0, 1, 1, 4, 2, 2, 3, 3};  // into checks for 1, 3, 4, 5, 7
            for (int n = 0; n < 9; ++n) {
                const int corner = n == 0 ? 0 : n == 2 ? 1 : n == 6 ? 2 : n == 8 ? 3 : -1;
                if (corner >= 0) {
                    x[n] = q.x[corner];
                    y[n] = q.y[corner];
                    ok[n] = q.ok[corner];
                } else {
                    const size_t i = first + order[n];
                    x[n] = checks.x(i);
                    y[n] = checks.y(i);
                    ok[n] = checks.ok(i);
                }
            }
            const int half = q.size / 2;
            for (int child = 0; child < 4; ++child) {
                const int cx = child % 2;
                const int cy = child / 2;
                Pending c{{q.column + cx * half, q.row + cy * half, half, {}, {}, {}}, p.lattice};
                if (!intersects(c.square.column, c.square.row, half, block)) continue;
                const int topLeft = cy * 3 + cx;
                const int at[4] = {topLeft, topLeft + 1, topLeft + 3, topLeft + 4};
                for (int n = 0; n < 4; ++n) {
                    c.square.x[n] = x[at[n]];
                    c.square.y[n] = y[at[n]];
                    c.square.ok[n] = ok[at[n]];
                }
                next.push_back(c);
            }
        }
        pending.swap(next);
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
    double lo[2] = {std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity()};
    double hi[2] = {-lo[0], -lo[1]};
    const auto include = [&lo, &hi](double x, double y) {
        lo[0] = std::min(lo[0], x);
        hi[0] = std::max(hi[0], x);
        lo[1] = std::min(lo[1], y);
        hi[1] = std::max(hi[1], y);
    };
    for (const Square& q : m.squares_) {
        if (q.size == 1) {
            if (q.ok[0]) include(q.x[0], q.y[0]);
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
                include(between(q.x, u, v), between(q.y, u, v));
            }
        }
    }
    if (lo[0] > hi[0]) return m;
    const KernelReach reach = kernelReach(s);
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
    span(lo[0], hi[0], reach.x, s.sourceWidth, m.window_.column, m.window_.width);
    span(lo[1], hi[1], reach.y, s.sourceHeight, m.window_.row, m.window_.height);
    if (m.window_.empty()) m.window_ = SourceWindow{};
    return m;
}

void Warper::positions(const BlockMap& map, int row, double* x, double* y, uint8_t* ok) const {
    const CellBlock& b = map.block_;
    if (row < b.row || row >= b.row + b.height) {
        throw std::invalid_argument("warp: row outside the block");
    }
    const size_t lattice =
        static_cast<size_t>(row / kLattice - map.latticeRow_) * map.latticeColumns_;
    const int end = b.column + b.width;
    for (int l = 0; l < map.latticeColumns_; ++l) {
        for (size_t i = map.latticeStart_[lattice + l]; i < map.latticeStart_[lattice + l + 1];
             ++i) {
            const BlockMap::Square& q = map.squares_[i];
            if (row < q.row || row >= q.row + q.size) continue;
            const int from = std::max(q.column, b.column);
            const int to = std::min(q.column + q.size, end);
            const size_t at = static_cast<size_t>(from - b.column);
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
            for (int c = from; c < to; ++c) {
                const double u = (c - q.column) * scale;
                const size_t o = static_cast<size_t>(c - b.column);
                x[o] = xl + u * dx;
                y[o] = yl + u * dy;
                ok[o] = 1;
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
    std::vector<double> x(static_cast<size_t>(b.width));
    std::vector<double> y(x.size());
    std::vector<uint8_t> ok(x.size());
    const KernelSource src = reads ? KernelSource(source, settings_) : KernelSource(settings_);
    for (int r = 0; r < b.height; ++r) {
        float* row = out + static_cast<ptrdiff_t>(r) * outStride;
        positions(map, b.row + r, x.data(), y.data(), ok.data());
        resampleRow(src, settings_, x.data(), y.data(), ok.data(), b.width, row);
    }
}

}  // namespace engine
