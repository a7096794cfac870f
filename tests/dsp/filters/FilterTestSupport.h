#pragma once

#include "dsp/filters/BaseFilter.h"

#include <cmath>
#include <complex>
#include <vector>

namespace tarvex {
namespace testing_support {

using Complex = std::complex<double>;

// p(v) for ascending coefficients.
inline Complex evaluate(const double* coefficients, int order, Complex v)
{
    Complex r = 0.0;
    for (int k = order; k >= 0; --k)
        r = r * v + coefficients[k];
    return r;
}

// H(s) at s = j·2fs·tan(ω/2), the analog frequency the bilinear transform maps to ω.
inline Complex warpedAnalogResponse(const double* denominator, const double* numerator, int order, double omega, float fs)
{
    const Complex s(0.0, static_cast<double>(2.0f * fs) * std::tan(omega / 2.0));
    return evaluate(numerator, order, s) / evaluate(denominator, order, s);
}

// Digital H at z = e^{jω}, coefficients in powers of z⁻¹.
inline Complex digitalResponse(const double* denominator, const double* numerator, int order, double omega)
{
    const Complex zInverse = std::polar(1.0, -omega);
    return evaluate(numerator, order, zInverse) / evaluate(denominator, order, zInverse);
}

inline Complex sectionResponse(const TBaseFilter<double>& section, double omega)
{
    return digitalResponse(section.digitalDenominator.getData(), section.digitalNumerator.getData(), section.order, omega);
}

// Monic polynomial (ascending) with the given roots.
inline std::vector<double> polynomialFromRoots(const std::vector<Complex>& roots, double leading = 1.0)
{
    std::vector<Complex> p{1.0};
    for (const Complex& r : roots)
    {
        std::vector<Complex> next(p.size() + 1, 0.0);
        for (size_t k = 0; k < p.size(); ++k)
        {
            next[k + 1] += p[k];
            next[k] -= r * p[k];
        }
        p = next;
    }
    std::vector<double> out;
    for (const Complex& c : p)
        out.push_back(c.real() * leading);
    return out;
}

// Log-spaced frequencies in radians per sample, from 10 Hz to just below Nyquist.
inline std::vector<double> testFrequencies(float fs, int count)
{
    std::vector<double> omegas;
    const double low = 2.0 * M_PI * 10.0 / fs;
    const double high = M_PI * 0.98;
    for (int i = 0; i < count; ++i)
        omegas.push_back(low * std::pow(high / low, i / double(count - 1)));
    return omegas;
}

} // namespace testing_support
} // namespace tarvex
