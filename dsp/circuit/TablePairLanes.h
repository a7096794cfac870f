/*
 * Evaluates two or four extrapolating cubic tables at once, one table per SIMD lane, for whichever
 * lane type V a kernel runs on. The scalar, single-lane and half-split forms pass each lane to its
 * own table. The SSE2 form tests each lane against its table's grid ends. At or below the first x
 * it takes the low line, at or above the last x the high line, and in between a Horner cubic on
 * the lane's own segment. The AVX form makes that test for four lanes together and hands mixed
 * cases to two SSE2 pairs.
 */
#pragma once

#include "dsp/circuit/ExtrapolatingCubicTable.h"
#include "dsp/simd/AvxLanes.h"
#include "dsp/simd/LaneHalves.h"
#include "dsp/simd/ScalarLanes.h"
#include "dsp/simd/SingleLane.h"
#include "dsp/simd/Sse2Lanes.h"

namespace tarvex {

// Tables looked up side by side, one per lane, each answering exactly what its own
// valueAt() answers. Built from the lanes' tables in lane order; holds pointers into
// them: valid while they live.
template <typename V>
class TablePairLanes;

// Two plain doubles: l is looked up in the first table, r in the second.
template <>
class TablePairLanes<ScalarLanes>
{
public:
    TablePairLanes(const ExtrapolatingCubicTable& leftTable, const ExtrapolatingCubicTable& rightTable) noexcept
        : left(&leftTable), right(&rightTable)
    {
    }

    ScalarLanes valueAt(ScalarLanes x) const noexcept { return { left->valueAt(x.l), right->valueAt(x.r) }; }

private:
    const ExtrapolatingCubicTable* left;
    const ExtrapolatingCubicTable* right;
};

template <>
class TablePairLanes<SingleLane>
{
public:
    explicit TablePairLanes(const ExtrapolatingCubicTable& t) noexcept : table(&t) {}

    SingleLane valueAt(SingleLane x) const noexcept { return { table->valueAt(x.v) }; }

private:
    const ExtrapolatingCubicTable* table;
};

// Each lane takes its own branch: lines outside the grid, the spline inside.
template <>
class TablePairLanes<Sse2Lanes>
{
public:
    // Copies into lane pairs, left table in the low lane, each table's line slopes and intercepts,
    // grid ends, grid start, inverse spacing and last segment index. The grid and coefficient
    // arrays are kept only as pointers. A table changed after this needs a new pair, since the
    // copied values would no longer match it.
    TablePairLanes(const ExtrapolatingCubicTable& l, const ExtrapolatingCubicTable& r) noexcept
        : lowSlope(pairOf(l.getLowSlope(), r.getLowSlope())),
          lowIntercept(pairOf(l.getLowIntercept(), r.getLowIntercept())),
          highSlope(pairOf(l.getHighSlope(), r.getHighSlope())),
          highIntercept(pairOf(l.getHighIntercept(), r.getHighIntercept())),
          firstX(pairOf(l.getFirstX(), r.getFirstX())),
          lastX(pairOf(l.getLastX(), r.getLastX())),
          gridStart(pairOf(l.getInterpolator().getXs()[0], r.getInterpolator().getXs()[0])),
          inverseSpacing(pairOf(l.getInterpolator().getInverseSpacing(), r.getInterpolator().getInverseSpacing())),
          lastSegment(pairOf(l.getInterpolator().getLastSegment(), r.getInterpolator().getLastSegment())),
          leftXs(l.getInterpolator().getXs().data()),
          rightXs(r.getInterpolator().getXs().data()),
          leftCoefficients(l.getInterpolator().getSegmentCoefficients()),
          rightCoefficients(r.getInterpolator().getSegmentCoefficients()),
          leftInterpolator(&l.getInterpolator()),
          rightInterpolator(&r.getInterpolator())
    {
    }

    inline __attribute__((always_inline)) Sse2Lanes valueAt(Sse2Lanes in) const noexcept
    {
        // Mostly both lanes take the same branch: work out only what they need.
        const int outside = outsideLanes(in.v);
        // anywhere() checks outside == 0 again, so testing it here only keeps the common case to
        // one branch.
        return { outside == 0 ? inside(in.v) : anywhere(in.v, outside) };
    }

    // Bit k set when lane k lies on a line outside the grid. For kernels that decide for
    // several pairs at once.
    inline __attribute__((always_inline)) int outsideLanes(__m128d x) const noexcept
    {
        // Bit 0 is the left table's lane and bit 1 the right's; a lane exactly on a grid end
        // counts as outside. E.g. firstX = {0.1, 0.1}, lastX = {2, 2}, x = {0.05, 1.0}: only the
        // left compare holds, so the mask is 1. A NaN lane compares false both ways and counts as
        // inside.
        return _mm_movemask_pd(_mm_or_pd(_mm_cmple_pd(x, firstX), _mm_cmpge_pd(x, lastX)));
    }

    // Both lanes inside the grid.
    inline __attribute__((always_inline)) __m128d inside(__m128d x) const noexcept
    {
        // Inside the grid the position is positive, so truncating it, capped at the last
        // segment, is the scalar form's segment. minpd answers its second operand for a NaN,
        // the last segment, as the scalar form does.
        const __m128d position = _mm_mul_pd(_mm_sub_pd(x, gridStart), inverseSpacing);
        // E.g. gridStart 0, inverseSpacing 10 and x 0.37 give position 3.7 and segment 3. The cap
        // keeps the index no higher than lastSegment, inside the coefficient arrays. Only the two
        // low int32 slots carry segments, left then right.
        const __m128i segments = _mm_cvttpd_epi32(_mm_min_pd(position, lastSegment));
        const int sl = _mm_cvtsi128_si32(segments);
        // The shuffle moves slot 1, the right lane's segment, into slot 0 so it can be read as a
        // scalar.
        const int sr = _mm_cvtsi128_si32(_mm_shuffle_epi32(segments, 1));
        // t is the offset into the segment in units of spacing: with xs[3] = 0.3 in the example
        // above, t = (0.37 − 0.3)·10 = 0.7. _mm_set_pd takes the high lane first, so the left grid
        // point lands in the low lane.
        const __m128d t = _mm_mul_pd(_mm_sub_pd(x, _mm_set_pd(rightXs[sr], leftXs[sl])), inverseSpacing);
        const double* cl = leftCoefficients + sl * CubicInterpolator::coefficientsPerSegment;
        const double* cr = rightCoefficients + sr * CubicInterpolator::coefficientsPerSegment;
        // Each segment's cubic coefficients lie in ascending powers of t and are read as two
        // pairs, c0 c1 and c2 c3.
        const __m128d l01 = _mm_loadu_pd(cl), l23 = _mm_loadu_pd(cl + 2);
        const __m128d r01 = _mm_loadu_pd(cr), r23 = _mm_loadu_pd(cr + 2);
        // Unpacking gathers the coefficient of one power from both tables into a pair, so Horner's
        // rule y = ((c3·t + c2)·t + c1)·t + c0 runs on both lanes together.
        __m128d y = _mm_unpackhi_pd(l23, r23);
        y = _mm_add_pd(_mm_mul_pd(y, t), _mm_unpacklo_pd(l23, r23));
        y = _mm_add_pd(_mm_mul_pd(y, t), _mm_unpackhi_pd(l01, r01));
        return _mm_add_pd(_mm_mul_pd(y, t), _mm_unpacklo_pd(l01, r01));
    }

    // Any lanes, `outside` from outsideLanes(x).
    inline __attribute__((always_inline)) __m128d anywhere(__m128d x, int outside) const noexcept
    {
        // A mask of 0 is accepted, as the AVX form passes one for a half whose lanes are both
        // inside.
        if (outside == 0)
            return inside(x);
        const __m128d below = _mm_cmple_pd(x, firstX); // firstX >= x
        const __m128d low = _mm_add_pd(_mm_mul_pd(lowSlope, x), lowIntercept);
        // Mostly both lanes are below: the gate's current is off.
        if (outside == 3 && _mm_movemask_pd(below) == 3)
            return low;
        // Reached when an outside lane is above the grid or only one lane is outside; the high
        // line is worked out for both lanes and masked afterwards.
        const __m128d high = _mm_add_pd(_mm_mul_pd(highSlope, x), highIntercept);
        // Per lane, low where below holds and high elsewhere. An inside lane also gets a value
        // here, which the steps below replace.
        const __m128d line = _mm_or_pd(_mm_and_pd(below, low), _mm_andnot_pd(below, high));
        if (outside == 3)
            return line;
        // One lane inside: only its own spline is worked out, as its table would.
        if (outside == 1)
        {
            // Mask 1: the left lane is outside and the right inside, so the right table's spline
            // is evaluated on the high element of x.
            const double inside = rightInterpolator->valueInside(_mm_cvtsd_f64(_mm_unpackhi_pd(x, x)));
            // _mm_move_sd keeps the left lane's line in the low element and the spline value in
            // the high one.
            return _mm_move_sd(_mm_set1_pd(inside), line);
        }
        // Only mask 2 remains here: the left lane is inside and the right lane keeps its line.
        const double inside = leftInterpolator->valueInside(_mm_cvtsd_f64(x));
        return _mm_move_sd(line, _mm_set_sd(inside));
    }

private:
    static __m128d pairOf(double left, double right) noexcept { return _mm_set_pd(right, left); }

    __m128d lowSlope, lowIntercept, highSlope, highIntercept, firstX, lastX;
    __m128d gridStart, inverseSpacing, lastSegment;
    const double* leftXs;
    const double* rightXs;
    const double* leftCoefficients;
    const double* rightCoefficients;
    const CubicInterpolator* leftInterpolator;
    const CubicInterpolator* rightInterpolator;
};

// Splits a wide lane type into halves, each looked up by the form for H: tables a and b serve the
// low half, c and d the high.
template <typename H>
class TablePairLanes<LaneHalves<H>>
{
public:
    TablePairLanes(const ExtrapolatingCubicTable& a, const ExtrapolatingCubicTable& b, const ExtrapolatingCubicTable& c,
                   const ExtrapolatingCubicTable& d) noexcept
        : lo(a, b), hi(c, d)
    {
    }

    inline __attribute__((always_inline)) LaneHalves<H> valueAt(LaneHalves<H> x) const noexcept
    {
        return { lo.valueAt(x.lo), hi.valueAt(x.hi) };
    }

private:
    TablePairLanes<H> lo, hi;
};

// Four lanes decide together; when all are inside the grid (mostly) they look up in one
// AVX stretch, else as two SSE2 pairs.
template <>
class TablePairLanes<AvxLanes>
{
public:
    // Four-wide copies of each table's constants serve the all-inside and all-outside paths, with
    // lane k using table k. Two SSE2 pairs over (a, b) and (c, d) take the mixed cases.
    TablePairLanes(const ExtrapolatingCubicTable& a, const ExtrapolatingCubicTable& b, const ExtrapolatingCubicTable& c,
                   const ExtrapolatingCubicTable& d) noexcept
        : lo(a, b), hi(c, d), firstX{ a.getFirstX(), b.getFirstX(), c.getFirstX(), d.getFirstX() },
          lastX{ a.getLastX(), b.getLastX(), c.getLastX(), d.getLastX() },
          lowSlope{ a.getLowSlope(), b.getLowSlope(), c.getLowSlope(), d.getLowSlope() },
          lowIntercept{ a.getLowIntercept(), b.getLowIntercept(), c.getLowIntercept(), d.getLowIntercept() },
          highSlope{ a.getHighSlope(), b.getHighSlope(), c.getHighSlope(), d.getHighSlope() },
          highIntercept{ a.getHighIntercept(), b.getHighIntercept(), c.getHighIntercept(), d.getHighIntercept() },
          gridStart{ a.getInterpolator().getXs()[0], b.getInterpolator().getXs()[0], c.getInterpolator().getXs()[0],
                     d.getInterpolator().getXs()[0] },
          inverseSpacing{ a.getInterpolator().getInverseSpacing(), b.getInterpolator().getInverseSpacing(),
                          c.getInterpolator().getInverseSpacing(), d.getInterpolator().getInverseSpacing() },
          lastSegment{ static_cast<double>(a.getInterpolator().getLastSegment()),
                       static_cast<double>(b.getInterpolator().getLastSegment()),
                       static_cast<double>(c.getInterpolator().getLastSegment()),
                       static_cast<double>(d.getInterpolator().getLastSegment()) },
          xs{ a.getInterpolator().getXs().data(), b.getInterpolator().getXs().data(), c.getInterpolator().getXs().data(),
              d.getInterpolator().getXs().data() },
          coefficients{ a.getInterpolator().getSegmentCoefficients(), b.getInterpolator().getSegmentCoefficients(),
                        c.getInterpolator().getSegmentCoefficients(), d.getInterpolator().getSegmentCoefficients() }
    {
    }

    TARVEX_AVX_INLINE AvxLanes valueAt(AvxLanes x) const noexcept
    {
        // _CMP_LE_OQ and _CMP_GE_OQ are false for NaN, so a NaN lane counts as inside, as in the
        // SSE2 form.
        const __m256d below = _mm256_cmp_pd(x.v, _mm256_loadu_pd(firstX), _CMP_LE_OQ);
        const __m256d outside = _mm256_or_pd(below, _mm256_cmp_pd(x.v, _mm256_loadu_pd(lastX), _CMP_GE_OQ));
        const int outsideLanes = _mm256_movemask_pd(outside);
        if (outsideLanes == 0)
            return { inside(x.v) };
        if (outsideLanes == 15)
        {
            const __m256d low = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(lowSlope), x.v), _mm256_loadu_pd(lowIntercept));
            // Mostly every lane is below: the gate's current is off.
            if (_mm256_movemask_pd(below) == 15)
                return { low };
            const __m256d high =
                _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(highSlope), x.v), _mm256_loadu_pd(highIntercept));
            // blendv takes low where below's sign bit is set; every other lane here is at or above
            // lastX and gets the high line.
            return { _mm256_blendv_pd(high, low, below) };
        }
        // The mask's low two bits describe lanes 0 and 1 in the same order the lo pair uses, so
        // they pass on without a second compare. The top two bits shift down for hi.
        return AvxLanes::join({ lo.anywhere(x.low().v, outsideLanes & 3) }, { hi.anywhere(x.high().v, outsideLanes >> 2) });
    }

private:
    TARVEX_AVX_INLINE __m256d inside(__m256d x) const noexcept
    {
        const __m256d spacing = _mm256_loadu_pd(inverseSpacing);
        const __m256d position = _mm256_mul_pd(_mm256_sub_pd(x, _mm256_loadu_pd(gridStart)), spacing);
        const __m128i segments = _mm256_cvttpd_epi32(
            _mm256_min_pd(position, _mm256_loadu_pd(lastSegment)));
        // Each 64-bit read holds two indices: the low 32 bits belong to the even lane, the high 32
        // bits to the odd one.
        const long long s01 = _mm_cvtsi128_si64(segments);
        const long long s23 = _mm_cvtsi128_si64(_mm_unpackhi_epi64(segments, segments));
        const int s0 = static_cast<int>(s01), s1 = static_cast<int>(s01 >> 32);
        const int s2 = static_cast<int>(s23), s3 = static_cast<int>(s23 >> 32);
        // _mm256_set_pd lists lanes from the top, so lane k gets its own table's grid point at its
        // own segment.
        const __m256d grid = _mm256_set_pd(xs[3][s3], xs[2][s2], xs[1][s1], xs[0][s0]);
        const __m256d t = _mm256_mul_pd(_mm256_sub_pd(x, grid), spacing);
        constexpr int n = CubicInterpolator::coefficientsPerSegment;
        const __m256d r0 = _mm256_loadu_pd(coefficients[0] + s0 * n);
        const __m256d r1 = _mm256_loadu_pd(coefficients[1] + s1 * n);
        const __m256d r2 = _mm256_loadu_pd(coefficients[2] + s2 * n);
        const __m256d r3 = _mm256_loadu_pd(coefficients[3] + s3 * n);
        // r0 to r3 hold each lane's c0 to c3. unpacklo gives {c0 of lane 0, c0 of lane 1, c2 of
        // lane 0, c2 of lane 1}, and unpackhi gives the same for c1 and c3.
        const __m256d even01 = _mm256_unpacklo_pd(r0, r1), odd01 = _mm256_unpackhi_pd(r0, r1);
        const __m256d even23 = _mm256_unpacklo_pd(r2, r3), odd23 = _mm256_unpackhi_pd(r2, r3);
        // Selector 0x31 joins the two upper halves, giving c3 (from odd) or c2 (from even) for all
        // four lanes. 0x20 joins the lower halves, giving c1 and c0. Horner's rule then runs as in
        // the SSE2 form.
        __m256d y = _mm256_permute2f128_pd(odd01, odd23, 0x31);
        y = _mm256_add_pd(_mm256_mul_pd(y, t), _mm256_permute2f128_pd(even01, even23, 0x31));
        y = _mm256_add_pd(_mm256_mul_pd(y, t), _mm256_permute2f128_pd(odd01, odd23, 0x20));
        return _mm256_add_pd(_mm256_mul_pd(y, t), _mm256_permute2f128_pd(even01, even23, 0x20));
    }

    TablePairLanes<Sse2Lanes> lo, hi;
    double firstX[4], lastX[4], lowSlope[4], lowIntercept[4], highSlope[4], highIntercept[4], gridStart[4], inverseSpacing[4], lastSegment[4];
    const double* xs[4];
    const double* coefficients[4];
};

} // namespace tarvex
