#pragma once

#include "dsp/filters/BaseFilter.h"
#include "dsp/filters/PolynomialRoots.h"

#include <algorithm>
#include <cmath>

namespace tarvex {

// Second-order section, direct form I:
// y = b0·x + b1·x[n−1] + b2·x[n−2] − a1·y[n−1] − a2·y[n−2].
template <typename T>
class TBiquadraticFilter : public TBaseFilter<T>
{
public:
    TBiquadraticFilter() : TBaseFilter<T>(2, 2) {}

    // The section's gain share from its analog roots: the ratio of zero to
    // pole radii (at least 1 each) times the leading numerator coefficient,
    // or N(0)/D(0) for a constant numerator.
    T gain() const override
    {
        const T* P = this->analogNumerator.getData();
        const T* Q = this->analogDenominator.getData();
        if (P[2] == T(0) && P[1] == T(0))
            return P[0] / Q[0];

        double p[3] = {P[0], P[1], P[2]};
        double q[3] = {Q[0], Q[1], Q[2]};
        double zeros[4] = {0.0, 0.0, 0.0, 0.0};
        double poles[4] = {0.0, 0.0, 0.0, 0.0};
        polynomialRoots(p, zeros, P[2] != T(0) ? 2 : 1);
        polynomialRoots(q, poles, 2);
        auto radius = [](const double* r, int i) { return std::hypot(r[2 * i], r[2 * i + 1]); };

        T g = std::max(T(1), T(radius(zeros, 0) / radius(poles, 0)));
        if (P[2] != T(0))
        {
            g *= std::max(T(1), T(radius(zeros, 1) / radius(poles, 1)));
            g *= P[2];
        }
        return g;
    }

    // omega in radians per sample.
    T responseAt(bool inDecibels, T omega) const override
    {
        const T* bRaw = this->digitalNumerator.getData();
        const T* aRaw = this->digitalDenominator.getData();
        const T a0 = aRaw[0];
        const T b0 = bRaw[0] / a0, b1 = bRaw[1] / a0, b2 = bRaw[2] / a0;
        const T a1 = aRaw[1] / a0, a2 = aRaw[2] / a0;
        const T sine = std::sin(omega / T(2));
        const T phi = T(4) * sine * sine;
        const T numeratorPower = (b0 + b1 + b2) * (b0 + b1 + b2) + (b0 * b2 * phi - (b1 * (b0 + b2) + T(4) * b0 * b2)) * phi;
        const T denominatorPower = (T(1) + a1 + a2) * (T(1) + a1 + a2) + (a2 * phi - (a1 * (T(1) + a2) + T(4) * a2)) * phi;
        const T level = T(10) * std::log10(numeratorPower) - T(10) * std::log10(denominatorPower);
        return inDecibels ? level : std::pow(T(10), level / T(20));
    }

    // Audio thread.
    T processSample(T x) override
    {
        T* xh = this->inputHistory.getData();
        T* yh = this->outputHistory.getData();
        const T* b = this->digitalNumerator.getData();
        const T* a = this->digitalDenominator.getData();
        const T y = b[0] * x + b[1] * xh[1] + b[2] * xh[2] - a[1] * yh[1] - a[2] * yh[2];
        xh[2] = xh[1];
        xh[1] = x;
        yh[2] = yh[1];
        yh[1] = y;
        return y;
    }
};

} // namespace tarvex
