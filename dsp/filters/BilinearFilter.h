#pragma once

#include "dsp/filters/BaseFilter.h"

#include <cmath>

namespace tarvex {

// First-order section (N = 1).
template <typename T>
class TBilinearFilter : public TBaseFilter<T>
{
public:
    explicit TBilinearFilter(int stateOrder) : TBaseFilter<T>(1, stateOrder) {}
};

// The first-order section of the factorised cascades:
// y = b0·x + b1·x[n−1] − a1·y[n−1]. It keeps two past samples, as a biquad
// does, so that a biquad's history can be split into two first-order sections
// and two first-order histories merged into one biquad.
template <typename T>
class TBilinearFilterExtended : public TBilinearFilter<T>
{
public:
    TBilinearFilterExtended() : TBilinearFilter<T>(2) {}

    // The largest |numerator/denominator| coefficient ratio; a denominator
    // coefficient of 0 contributes no ratio. 0 for an empty section.
    T gain() const override
    {
        T g = T(0);
        for (int k = 0; k <= this->order; ++k)
        {
            const T den = this->analogDenominator[k];
            if (den != T(0))
            {
                const T r = std::fabs(this->analogNumerator[k] / den);
                if (r > g)
                    g = r;
            }
        }
        return g;
    }

    // Audio thread.
    T processSample(T x) override
    {
        T* xh = this->inputHistory.getData();
        T* yh = this->outputHistory.getData();
        const T* b = this->digitalNumerator.getData();
        const T* a = this->digitalDenominator.getData();
        const T y = b[0] * x + b[1] * xh[1] - a[1] * yh[1];
        xh[2] = xh[1];
        xh[1] = x;
        yh[2] = yh[1];
        yh[1] = y;
        return y;
    }
};

} // namespace tarvex
