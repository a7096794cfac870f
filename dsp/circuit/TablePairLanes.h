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

// Four lanes take their branches together: lines where a lane is outside the grid, the
// spline where it is inside. A lane outside still runs the spline, on a clamped segment,
// and drops it: cheaper than four lanes branching apart.
template <>
class TablePairLanes<AvxLanes>
{
public:
    __attribute__((target("avx"))) TablePairLanes(const ExtrapolatingCubicTable& a, const ExtrapolatingCubicTable& b,
                                                  const ExtrapolatingCubicTable& c, const ExtrapolatingCubicTable& d) noexcept
    {
        const ExtrapolatingCubicTable* tables[] = { &a, &b, &c, &d };
        double values[9][4];
        for (int lane = 0; lane < 4; ++lane)
        {
            const ExtrapolatingCubicTable& t = *tables[lane];
            const CubicInterpolator& spline = t.getInterpolator();
            values[0][lane] = t.getLowSlope();
            values[1][lane] = t.getLowIntercept();
            values[2][lane] = t.getHighSlope();
            values[3][lane] = t.getHighIntercept();
            values[4][lane] = t.getFirstX();
            values[5][lane] = t.getLastX();
            values[6][lane] = spline.getXs()[0];
            values[7][lane] = spline.getInverseSpacing();
            values[8][lane] = spline.getLastSegment();
            xs[lane] = spline.getXs().data();
            coefficients[lane] = spline.getSegmentCoefficients();
        }
        __m256d* targets[] = { &lowSlope, &lowIntercept, &highSlope, &highIntercept, &firstX,
                               &lastX,    &gridStart,    &inverseSpacing, &lastSegment };
        for (int k = 0; k < 9; ++k)
            *targets[k] = _mm256_loadu_pd(values[k]);
    }

    TARVEX_AVX_INLINE AvxLanes valueAt(AvxLanes in) const noexcept
    {
        const __m256d x = in.v;
        const __m256d below = _mm256_cmp_pd(x, firstX, _CMP_LE_OQ); // firstX >= x
        const __m256d above = _mm256_cmp_pd(x, lastX, _CMP_GE_OQ);
        const __m256d outside = _mm256_or_pd(below, above);
        const int outsideLanes = _mm256_movemask_pd(outside);
        if (outsideLanes == 0)
            return { spline(x) };
        const __m256d low = _mm256_add_pd(_mm256_mul_pd(lowSlope, x), lowIntercept);
        const __m256d high = _mm256_add_pd(_mm256_mul_pd(highSlope, x), highIntercept);
        const __m256d line = _mm256_blendv_pd(high, low, below);
        if (outsideLanes == 0xf)
            return { line };
        return { _mm256_blendv_pd(spline(x), line, outside) };
    }

private:
    // Inside the grid the result is CubicInterpolator::valueInside()'s, as in the two-lane form.
    TARVEX_AVX_INLINE __m256d spline(__m256d x) const noexcept
    {
        const __m256d position = _mm256_mul_pd(_mm256_sub_pd(x, gridStart), inverseSpacing);
        const __m128i segments =
            _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(position, _mm256_setzero_pd()), lastSegment));
        const int s0 = _mm_cvtsi128_si32(segments);
        const int s1 = _mm_extract_epi32(segments, 1);
        const int s2 = _mm_extract_epi32(segments, 2);
        const int s3 = _mm_extract_epi32(segments, 3);
        const __m256d t = _mm256_mul_pd(_mm256_sub_pd(x, _mm256_set_pd(xs[3][s3], xs[2][s2], xs[1][s1], xs[0][s0])),
                                        inverseSpacing);
        constexpr int n = CubicInterpolator::coefficientsPerSegment;
        const double* c0 = coefficients[0] + s0 * n;
        const double* c1 = coefficients[1] + s1 * n;
        const double* c2 = coefficients[2] + s2 * n;
        const double* c3 = coefficients[3] + s3 * n;
        // Lanes 0 and 2 side by side, then 1 and 3: unpacking the two gives one power per vector.
        const __m256d even01 = _mm256_loadu2_m128d(c2, c0), odd01 = _mm256_loadu2_m128d(c3, c1);
        const __m256d even23 = _mm256_loadu2_m128d(c2 + 2, c0 + 2), odd23 = _mm256_loadu2_m128d(c3 + 2, c1 + 2);
        __m256d y = _mm256_unpackhi_pd(even23, odd23);
        y = _mm256_add_pd(_mm256_mul_pd(y, t), _mm256_unpacklo_pd(even23, odd23));
        y = _mm256_add_pd(_mm256_mul_pd(y, t), _mm256_unpackhi_pd(even01, odd01));
        return _mm256_add_pd(_mm256_mul_pd(y, t), _mm256_unpacklo_pd(even01, odd01));
    }

    __m256d lowSlope, lowIntercept, highSlope, highIntercept, firstX, lastX;
    __m256d gridStart, inverseSpacing, lastSegment;
    const double* xs[4];
    const double* coefficients[4];
};

} // namespace tarvex
