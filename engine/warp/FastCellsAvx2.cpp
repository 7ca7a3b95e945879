// FastCells.cpp's loops with AVX2, four cells at a time: the same operations in the same order
// on each lane (no fused multiply-adds), so the bytes are those of the baseline build. Windows
// of 2^31 cells or more, and the last cells of a run, go to the baseline build.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/warp/FastForms.h"
#include "engine/warp/Kernels.h"
#include "engine/warp/Weights.h"

namespace engine {
namespace avx2 {

namespace {

// The low halves of a mask of four 64-bit lanes: a mask of four 32-bit lanes.
inline __m128 narrow(__m256d mask) {
    // Both halves of a 64-bit mask lane are equal, so the even 32-bit elements carry the whole
    // mask. The last four indices only fill the upper half, which the cast drops.
    const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    return _mm256_castps256_ps128(_mm256_permutevar8x32_ps(_mm256_castpd_ps(mask), low));
}

inline __m256d absolute(__m256d v) {
    // -0.0 has only its sign bit set, so andnot clears the sign and keeps the other bits.
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
}

// Weights.h's weights on four distances.
struct BilinearWeights {
    // max(0, 1 - |t|)
    static __m256d at(__m256d t) {
        const __m256d w = _mm256_sub_pd(_mm256_set1_pd(1.0), absolute(t));
        const __m256d zero = _mm256_setzero_pd();
        // Lanes at a distance of 1 or more have w <= 0 and take zero. The comparison is ordered,
        // so a NaN lane takes zero too.
        return _mm256_blendv_pd(zero, w, _mm256_cmp_pd(zero, w, _CMP_LT_OQ));
    }
};

// A piecewise cubic of the distance: one polynomial up to 1, another up to 2, zero beyond. A
// distance of 0.5 gives 0.25 * (0.75 - 2.5) + 1 = 0.5625, and 1.5 gives 3.9375 - 6 + 2 = -0.0625.
// Both polynomials are 0 at distance 1, so the pieces join there.
struct CubicWeights {
    static __m256d at(__m256d t) {
        const __m256d a = absolute(t);
        const __m256d t2 = _mm256_mul_pd(t, t);
        const __m256d inner = _mm256_add_pd(
            _mm256_mul_pd(
                t2, _mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(1.5), a), _mm256_set1_pd(2.5))),
            _mm256_set1_pd(1.0));
        const __m256d outer = _mm256_add_pd(
            _mm256_sub_pd(_mm256_mul_pd(t2, _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(-0.5), a),
                                                          _mm256_set1_pd(2.5))),
                          _mm256_mul_pd(_mm256_set1_pd(4.0), a)),
            _mm256_set1_pd(2.0));
        // Each polynomial is worked out in every lane and the blends choose. The inner one must be
        // blended last, since a distance up to 1 also passes the test against 2.
        const __m256d wide = _mm256_blendv_pd(_mm256_setzero_pd(), outer,
                                              _mm256_cmp_pd(a, _mm256_set1_pd(2.0), _CMP_LE_OQ));
        return _mm256_blendv_pd(wide, inner, _mm256_cmp_pd(a, _mm256_set1_pd(1.0), _CMP_LE_OQ));
    }
};

// The weights of the four taps at -1, 0, 1 and 2 cells from the base cell, for a point a fraction
// f past it. f = 0 gives 0, 1, 0, 0; f = 0.5 gives -0.0625, 0.5625, 0.5625, -0.0625. They add up
// to 1, so the cubic form needs no division.
inline void cubicWeights(__m256d f, __m256d w[4]) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d half = _mm256_mul_pd(_mm256_set1_pd(0.5), f);
    const __m256d three = _mm256_mul_pd(_mm256_set1_pd(3.0), f);
    const __m256d halfSquare = _mm256_mul_pd(half, f);
    w[0] =
        _mm256_mul_pd(half, _mm256_add_pd(_mm256_set1_pd(-1.0),
                                          _mm256_mul_pd(f, _mm256_sub_pd(_mm256_set1_pd(2.0), f))));
    w[1] =
        _mm256_add_pd(one, _mm256_mul_pd(halfSquare, _mm256_add_pd(_mm256_set1_pd(-5.0), three)));
    w[2] = _mm256_mul_pd(
        half, _mm256_add_pd(one, _mm256_mul_pd(f, _mm256_sub_pd(_mm256_set1_pd(4.0), three))));
    w[3] = _mm256_mul_pd(halfSquare, _mm256_add_pd(_mm256_set1_pd(-1.0), f));
}

// FastCells.cpp's firstTap on four positions: the clamped first taps, the fractions, and the
// mask of the lanes whose N taps lie in [first, last].
template <int N>
inline __m128i firstTap(__m256d p, double shift, int offset, int first, int last, __m256d& fraction,
                        __m128& inside) {
    const __m256d lo = _mm256_set1_pd(-8.0);
    const __m256d hi = _mm256_set1_pd(last + 8.0);
    // A position outside [-8, last + 8], or NaN, which fails both ordered comparisons, is replaced
    // by -8. This keeps the conversion to 32-bit integers below in range, and the tap that comes
    // of it lies before the window, so the lane is not taken.
    const __m256d inRange =
        _mm256_and_pd(_mm256_cmp_pd(p, lo, _CMP_GE_OQ), _mm256_cmp_pd(p, hi, _CMP_LE_OQ));
    const __m256d bounded = _mm256_blendv_pd(lo, p, inRange);
    const __m256d shifted = _mm256_add_pd(bounded, _mm256_set1_pd(shift));
    const __m256d base = _mm256_floor_pd(shifted);
    // The fraction is measured from the base cell, before offset is added. With a shift of -0.5,
    // position 3.2 becomes 2.7: base 2, fraction 0.7, so cell 3 weighs more than cell 2.
    fraction = _mm256_sub_pd(shifted, base);
    const __m128i tap = _mm_add_epi32(_mm256_cvttpd_epi32(base), _mm_set1_epi32(offset));
    const __m128i from = _mm_set1_epi32(first);
    // The last place where N taps still fit: with last = 9 and N = 4 it is 6, for taps 6 to 9.
    const __m128i to = _mm_set1_epi32(last - (N - 1));
    inside = _mm_castsi128_ps(_mm_andnot_si128(
        _mm_or_si128(_mm_cmplt_epi32(tap, from), _mm_cmpgt_epi32(tap, to)), _mm_set1_epi32(-1)));
    // Lanes that are not inside are loaded all the same, so their taps must be moved into the
    // window. fastCells has checked that the window holds at least the kernel's taps, hence from
    // <= to.
    return _mm_min_epi32(_mm_max_epi32(tap, from), to);
}

struct Cells {
    using Bilinear = BilinearWeights;
    using Cubic = CubicWeights;

    template <FastForm F, class Weight, int NX, int NY>
    static void run(const FastCells& a);
};

// Takes four positions a round: finds their taps, loads and tests the cells, weighs them, then
// writes out and done. A lane that fails a test gets the no-data value and done = 0, which leaves
// it to resampleCells; nothing branches on a single lane.
template <FastForm F, class Weight, int NX, int NY>
void Cells::run(const FastCells& a) {
    const KernelSource& s = a.source;
    const KernelShape& k = a.kernel;
    const double* const x = a.x;
    const double* const y = a.y;
    const int n = a.n;
    constexpr int iMin = fastOffset(F, NX);
    constexpr int jMin = fastOffset(F, NY);
    constexpr double shift = fastShift(F);
    // Fits an int because fastCells sends windows too large for 32-bit offsets to the baseline
    // build.
    const int stride = static_cast<int>(s.stride);
    const __m128 noData = _mm_set1_ps(s.noData);
    const __m256d one = _mm256_set1_pd(1.0);
    int i = 0;
    // With n = 10 this does cells 0 to 3 and 4 to 7, and leaves two for the call after the loop.
    for (; i + 4 <= n; i += 4) {
        __m256d fx, fy;
        __m128 insideX, insideY;
        const __m256d px = _mm256_loadu_pd(x + i);
        const __m256d py = _mm256_loadu_pd(y + i);
        const __m128i c = firstTap<NX>(px, shift, iMin, s.firstColumn, s.lastColumn, fx, insideX);
        const __m128i r = firstTap<NY>(py, shift, jMin, s.firstRow, s.lastRow, fy, insideY);
        // s.cells points at the cell (firstRow, firstColumn), so both are taken off before the
        // stride is applied.
        const __m128i at = _mm_add_epi32(
            _mm_mullo_epi32(_mm_sub_epi32(r, _mm_set1_epi32(s.firstRow)), _mm_set1_epi32(stride)),
            _mm_sub_epi32(c, _mm_set1_epi32(s.firstColumn)));
        __m256d v[NY][NX];
        __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1));
        alignas(16) int32_t offsets[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(offsets), at);
        const float* const first[4] = {s.cells + offsets[0], s.cells + offsets[1],
                                       s.cells + offsets[2], s.cells + offsets[3]};
        for (int j = 0; j < NY; ++j) {
            const float* const lane[4] = {first[0] + j * stride, first[1] + j * stride,
                                          first[2] + j * stride, first[3] + j * stride};
            // Each lane's taps of row j lie side by side: loaded as they lie (never beyond
            // them), then turned into one vector per tap.
            __m128 taps[NX];
            // After the transpose a holds tap t of all four positions, b tap t + 1, and so on.
            // With 6 taps this loop does 0 to 3 and the pair step below does 4 and 5; with 2 taps
            // it does not run.
            for (int t = 0; t + 4 <= NX; t += 4) {
                __m128 a = _mm_loadu_ps(lane[0] + t), b = _mm_loadu_ps(lane[1] + t);
                __m128 c = _mm_loadu_ps(lane[2] + t), d = _mm_loadu_ps(lane[3] + t);
                _MM_TRANSPOSE4_PS(a, b, c, d);
                taps[t] = a;
                taps[t + 1] = b;
                taps[t + 2] = c;
                taps[t + 3] = d;
            }
            if constexpr (NX == 1) {
                taps[0] = _mm_setr_ps(lane[0][0], lane[1][0], lane[2][0], lane[3][0]);
            }
            if constexpr (NX % 4 == 2) {
                constexpr int t = NX - 2;
                const auto pair = [](const float* p) {
                    // Loads exactly two floats; a load of four could run past the window's last
                    // cell.
                    return _mm_castsi128_ps(
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + t)));
                };
                // ab holds a0 b0 a1 b1 and cd holds c0 d0 c1 d1; joining their low halves gives
                // tap t of the four lanes, their high halves tap t + 1.
                const __m128 ab = _mm_unpacklo_ps(pair(lane[0]), pair(lane[1]));
                const __m128 cd = _mm_unpacklo_ps(pair(lane[2]), pair(lane[3]));
                taps[t] = _mm_movelh_ps(ab, cd);
                taps[t + 1] = _mm_movehl_ps(cd, ab);
            }
            for (int t = 0; t < NX; ++t) {
                const __m128 cell = taps[t];
                // A cell compared with itself is unordered only when it is NaN, so the first test
                // rejects NaN whatever the no-data value is. With a NaN no-data value the second
                // test passes everything and the first does the work.
                all = _mm_and_ps(all, _mm_and_ps(_mm_cmp_ps(cell, cell, _CMP_ORD_Q),
                                                 _mm_cmp_ps(cell, noData, _CMP_NEQ_UQ)));
                v[j][t] = _mm256_cvtps_pd(cell);
            }
        }
        __m256d value;
        // Starts true in every lane; the bilinear and cubic forms leave it so, since their weights
        // always total 1.
        __m128 made = _mm_castsi128_ps(_mm_set1_epi32(-1));
        if constexpr (F == FastForm::nearest) {
            // A point a hair left of or above the grid is outside, though its cell is not.
            value = v[0][0];
            const __m256d zero = _mm256_setzero_pd();
            // The tiny shift of the nearest form can carry a position such as -1e-11 into cell 0,
            // so the unshifted position is what gets tested.
            made = narrow(_mm256_and_pd(_mm256_cmp_pd(px, zero, _CMP_GE_OQ),
                                        _mm256_cmp_pd(py, zero, _CMP_GE_OQ)));
        } else if constexpr (F == FastForm::bilinear) {
            const __m256d gx = _mm256_sub_pd(one, fx);
            const __m256d gy = _mm256_sub_pd(one, fy);
            const __m256d top =
                _mm256_add_pd(_mm256_mul_pd(v[0][0], gx), _mm256_mul_pd(v[0][1], fx));
            const __m256d bottom =
                _mm256_add_pd(_mm256_mul_pd(v[1][0], gx), _mm256_mul_pd(v[1][1], fx));
            value = _mm256_add_pd(_mm256_mul_pd(top, gy), _mm256_mul_pd(bottom, fy));
        } else if constexpr (F == FastForm::cubic) {
            __m256d wx[4], wy[4], rows[4];
            cubicWeights(fx, wx);
            cubicWeights(fy, wy);
            for (int j = 0; j < 4; ++j) {
                // Added from left to right as the scalar expression is. Another grouping could
                // round differently and break the match with the baseline build.
                rows[j] = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(wx[0], v[j][0]),
                                                                    _mm256_mul_pd(wx[1], v[j][1])),
                                                      _mm256_mul_pd(wx[2], v[j][2])),
                                        _mm256_mul_pd(wx[3], v[j][3]));
            }
            value = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(wy[0], rows[0]),
                                                              _mm256_mul_pd(wy[1], rows[1])),
                                                _mm256_mul_pd(wy[2], rows[2])),
                                  _mm256_mul_pd(wy[3], rows[3]));
        } else {
            __m256d wx[NX], wy[NY];
            const __m256d scaleX = _mm256_set1_pd(k.scaleX);
            const __m256d scaleY = _mm256_set1_pd(k.scaleY);
            for (int t = 0; t < NX; ++t) {
                // The distance from the position to the tap, shrunk by the scale to widen the
                // kernel. For bilinear with 4 taps, scale 0.5 and fx = 0.2 the distances -1.2,
                // -0.2, 0.8, 1.8 become -0.6, -0.1, 0.4, 0.9, with weights 0.4, 0.9, 0.6, 0.1.
                // They total 2, not 1, which is why the weight is summed beside the values.
                wx[t] =
                    Weight::at(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(t + iMin), fx), scaleX));
            }
            for (int j = 0; j < NY; ++j) {
                wy[j] =
                    Weight::at(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(j + jMin), fy), scaleY));
            }
            // One sum serves every row: a lane with a void tap, whose rows would differ, is
            // dropped through all.
            __m256d rowWeight = _mm256_setzero_pd();
            for (int t = 0; t < NX; ++t)
                rowWeight = _mm256_add_pd(rowWeight, wx[t]);
            __m256d sum = _mm256_setzero_pd();
            __m256d weight = _mm256_setzero_pd();
            for (int j = 0; j < NY; ++j) {
                __m256d rowSum = _mm256_setzero_pd();
                for (int t = 0; t < NX; ++t) {
                    rowSum = _mm256_add_pd(rowSum, _mm256_mul_pd(v[j][t], wx[t]));
                }
                sum = _mm256_add_pd(sum, _mm256_mul_pd(rowSum, wy[j]));
                weight = _mm256_add_pd(weight, _mm256_mul_pd(rowWeight, wy[j]));
            }
            made = narrow(_mm256_cmp_pd(weight, _mm256_set1_pd(kGeneralEmpty), _CMP_GE_OQ));
            const __m256d divide =
                _mm256_or_pd(_mm256_cmp_pd(weight, _mm256_set1_pd(kUnitLow), _CMP_LT_OQ),
                             _mm256_cmp_pd(weight, _mm256_set1_pd(kUnitHigh), _CMP_GT_OQ));
            // The quotient is worked out in every lane but kept only where the weight leaves
            // [kUnitLow, kUnitHigh]; elsewhere the undivided sum stands, as in the scalar code.
            value = _mm256_blendv_pd(sum, _mm256_div_pd(sum, weight), divide);
        }
        const __m128 result = _mm256_cvtpd_ps(value);
        int32_t okBytes;
        // Reads just these four flags, and needs no alignment of ok.
        __builtin_memcpy(&okBytes, a.ok + i, 4);
        // Any nonzero byte counts as set: the comparison marks the zero bytes and the xor turns
        // that round.
        const __m128 okMask = _mm_castsi128_ps(_mm_xor_si128(
            _mm_cmpeq_epi32(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(okBytes)), _mm_setzero_si128()),
            _mm_set1_epi32(-1)));
        // A result equal to the no-data value is refused here, because resampleCells must move it
        // off that value.
        const __m128 fast =
            _mm_and_ps(_mm_and_ps(_mm_and_ps(okMask, insideX), _mm_and_ps(insideY, all)),
                       _mm_and_ps(made, _mm_cmp_ps(result, noData, _CMP_NEQ_UQ)));
        _mm_storeu_ps(a.out + i, _mm_blendv_ps(noData, result, fast));
        const int bits = _mm_movemask_ps(fast);
        // Bit l belongs to cell i + l: bits of binary 1011 give done = 1, 1, 0, 1.
        for (int l = 0; l < 4; ++l)
            a.done[i + l] = static_cast<uint8_t>((bits >> l) & 1);
    }
    // The last cells in the baseline build.
    if (i < n) {
        // One to three cells remain. The returned flag needs no test: source and shape are the
        // same, so the checks passed here pass there.
        baseline::fastCells(s, k, x + i, y + i, a.ok + i, n - i, a.out + i, a.done + i);
    }
}

}  // namespace

// False means that neither out nor done was written, and the caller must do the whole run itself.
// That happens without cells, with a window narrower or lower than the kernel, or for a shape with
// no fast form, such as more than 8 taps on an axis.
bool fastCells(const KernelSource& s, const KernelShape& k, const double* x, const double* y,
               const uint8_t* ok, int n, float* out, uint8_t* done) {
    // Multiplied in 64 bits, since the product itself may not fit 32.
    const long long windowCells = static_cast<long long>(s.lastRow - s.firstRow + 1) * s.stride;
    if (!s.cells || s.lastColumn - s.firstColumn + 1 < k.tapsX ||
        s.lastRow - s.firstRow + 1 < k.tapsY) {
        return false;
    }
    // Cell offsets are 32-bit lanes in this build. A window of 50,000 x 50,000 cells has 2.5
    // billion, too many for them, while the baseline build counts in ptrdiff_t.
    if (windowCells >= std::numeric_limits<int32_t>::max() - 64) {
        return baseline::fastCells(s, k, x, y, ok, n, out, done);
    }
    return runFastCells<Cells>({s, k, x, y, ok, n, out, done});
}

}  // namespace avx2
}  // namespace engine
