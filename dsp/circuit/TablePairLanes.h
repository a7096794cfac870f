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
        const __m128d x = in.v;
        const __m128d below = _mm_cmple_pd(x, firstX); // firstX >= x
        const __m128d above = _mm_cmpge_pd(x, lastX);
        const __m128d outside = _mm_or_pd(below, above);
        // Mostly both lanes take the same branch: work out only what they need.
        const int outsideLanes = _mm_movemask_pd(outside);
        if (outsideLanes == 0)
            return { spline(x) };
        const __m128d low = _mm_add_pd(_mm_mul_pd(lowSlope, x), lowIntercept);
        const __m128d high = _mm_add_pd(_mm_mul_pd(highSlope, x), highIntercept);
        const __m128d line = _mm_or_pd(_mm_and_pd(below, low), _mm_andnot_pd(below, high));
        if (outsideLanes == 3)
            return { line };
        // One lane inside: only its own spline is worked out, as its table would.
        if (outsideLanes == 1)
        {
            const double inside = rightInterpolator->valueInside(_mm_cvtsd_f64(_mm_unpackhi_pd(x, x)));
            return { _mm_move_sd(_mm_set1_pd(inside), line) };
        }
        const double inside = leftInterpolator->valueInside(_mm_cvtsd_f64(x));
        return { _mm_move_sd(line, _mm_set_sd(inside)) };
    }

private:
    // Both lanes inside the grid.
    inline __attribute__((always_inline)) __m128d spline(__m128d x) const noexcept
    {
        // Inside the grid the position is positive, so truncating the clamped position is
        // the scalar form's segment, the last one included.
        const __m128d position = _mm_mul_pd(_mm_sub_pd(x, gridStart), inverseSpacing);
        const __m128i segments = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(position, _mm_setzero_pd()), lastSegment));
        const int sl = _mm_cvtsi128_si32(segments);
        const int sr = _mm_cvtsi128_si32(_mm_shuffle_epi32(segments, 1));
        const __m128d t = _mm_mul_pd(_mm_sub_pd(x, _mm_set_pd(rightXs[sr], leftXs[sl])), inverseSpacing);
        const double* cl = leftCoefficients + sl * CubicInterpolator::coefficientsPerSegment;
        const double* cr = rightCoefficients + sr * CubicInterpolator::coefficientsPerSegment;
        const __m128d l01 = _mm_loadu_pd(cl), l23 = _mm_loadu_pd(cl + 2);
        const __m128d r01 = _mm_loadu_pd(cr), r23 = _mm_loadu_pd(cr + 2);
        __m128d y = _mm_unpackhi_pd(l23, r23);
        y = _mm_add_pd(_mm_mul_pd(y, t), _mm_unpacklo_pd(l23, r23));
        y = _mm_add_pd(_mm_mul_pd(y, t), _mm_unpackhi_pd(l01, r01));
        return _mm_add_pd(_mm_mul_pd(y, t), _mm_unpacklo_pd(l01, r01));
    }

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

// Four lanes look up as two SSE2 pairs. The lookups lie on the stages' recurrences, and a
// four-lane gather's extractions and inserts take longer than two pairs side by side.
template <>
class TablePairLanes<AvxLanes>
{
public:
    TablePairLanes(const ExtrapolatingCubicTable& a, const ExtrapolatingCubicTable& b, const ExtrapolatingCubicTable& c,
                   const ExtrapolatingCubicTable& d) noexcept
        : lo(a, b), hi(c, d)
    {
    }

    TARVEX_AVX_INLINE AvxLanes valueAt(AvxLanes x) const noexcept
    {
        return AvxLanes::join(lo.valueAt(x.low()), hi.valueAt(x.high()));
    }

private:
    TablePairLanes<Sse2Lanes> lo, hi;
};

} // namespace tarvex
