#include "dsp/resampling/PolyphaseIIRDesigner.h"

#include <algorithm>
#include <cmath>

namespace tarvex {

namespace {

constexpr double pi = 3.14159265358979323846;
// Past these ends the elliptic modulus degenerates (k = 1 or k = 0) and the
// coefficient formula divides by zero.
constexpr double smallestTransitionBandwidth = 1e-6;
constexpr double largestTransitionBandwidth = 0.49;
// A theta series converges in a handful of terms for q < 0.62; the cap only
// guards against a nome that is not below 1.
constexpr int maxSeriesTerms = 64;
constexpr double seriesEnd = 1e-100;

struct EllipticModulus
{
    double k;
    double q; // nome
};

EllipticModulus modulusFor(double transitionBandwidth)
{
    const double t = PolyphaseIIRDesigner::clampTransitionBandwidth(transitionBandwidth);
    const double s = std::tan((1.0 - 2.0 * t) * pi / 4.0);
    const double k = s * s;
    const double kp = std::pow(1.0 - k * k, 0.25);
    const double e = (1.0 - kp) / (2.0 * (1.0 + kp));
    const double e4 = e * e * e * e;
    const double q = e * (1.0 + 2.0 * e4 + 15.0 * e4 * e4 + 150.0 * e4 * e4 * e4);
    return { k, q };
}

int clampSections(int sections)
{
    return std::min(std::max(sections, 1), PolyphaseIIRDesigner::maxSectionsPerPath);
}

// One coefficient of the half-band of order 4·n + 1, index i counted from 0.
double coefficient(const EllipticModulus& modulus, int index, int order)
{
    const double q = modulus.q;
    const double angle = (index + 1) * pi / order;

    double numerator = 0.0;
    for (int m = 0; m < maxSeriesTerms; ++m)
    {
        const double sign = (m & 1) != 0 ? -1.0 : 1.0;
        const double term = sign * std::pow(q, m * (m + 1)) * std::sin((2 * m + 1) * angle);
        numerator += term;
        if (std::fabs(term) <= seriesEnd)
            break;
    }

    double denominator = 0.5;
    for (int m = 1; m < maxSeriesTerms; ++m)
    {
        const double sign = (m & 1) != 0 ? -1.0 : 1.0;
        const double term = sign * std::pow(q, m * m) * std::cos(2 * m * angle);
        denominator += term;
        if (std::fabs(term) <= seriesEnd)
            break;
    }

    const double ratio = std::pow(q, 0.25) * numerator / denominator;
    const double w = ratio * ratio;
    // Rounding can push the product a hair below zero near the band edges.
    const double product = std::max(0.0, (1.0 - w / modulus.k) * (1.0 - w * modulus.k));
    const double r = std::sqrt(product) / (1.0 + w);
    return (1.0 - r) / (1.0 + r);
}

} // namespace

double PolyphaseIIRDesigner::clampTransitionBandwidth(double transitionBandwidth)
{
    if (!(transitionBandwidth >= smallestTransitionBandwidth)) // also catches NaN
        return smallestTransitionBandwidth;
    return std::min(transitionBandwidth, largestTransitionBandwidth);
}

int PolyphaseIIRDesigner::computeSectionsPerPath(const PolyphaseIIRPrototype<double>& prototype)
{
    if (prototype.coefficientsPerPath > 0)
        return clampSections(prototype.coefficientsPerPath);

    const double attenuation = prototype.stopbandAttenuation;
    if (!(attenuation > 0.0))
        return 2;

    // Inverse of the attenuation relation: the filter order that reaches it.
    const EllipticModulus modulus = modulusFor(prototype.transitionBandwidth);
    const double p = std::pow(10.0, -attenuation / 10.0);
    const double d = p / (1.0 - p);
    double h = std::log(d * d / 16.0) / std::log(modulus.q);
    // Clamp before truncating: h is infinite when d underflows.
    const double largestOrder = 4.0 * maxSectionsPerPath + 1.0;
    if (!(h >= 1.0))
        h = 1.0;
    if (h > largestOrder)
        h = largestOrder;

    const int truncated = static_cast<int>(h);
    const int order = (truncated & 1) != 0 ? truncated : truncated + 1;
    const int total = order == 1 ? 1 : (order - 1) / 2;
    int sections = (total + 1) / 2;
    if ((sections & 1) != 0)
        ++sections; // the two paths stay the same length
    return clampSections(sections);
}

void PolyphaseIIRDesigner::computeCoefficients(double transitionBandwidth, int sectionsPerPath, double* coefficients)
{
    const int sections = clampSections(sectionsPerPath);
    const EllipticModulus modulus = modulusFor(transitionBandwidth);
    const int order = 4 * sections + 1;
    for (int i = 0; i < 2 * sections; ++i)
        coefficients[i] = coefficient(modulus, i, order);
}

double PolyphaseIIRDesigner::computeStopbandAttenuation(double transitionBandwidth, int sectionsPerPath)
{
    const int sections = clampSections(sectionsPerPath);
    const EllipticModulus modulus = modulusFor(transitionBandwidth);
    const double d = 4.0 * std::pow(modulus.q, (4.0 * sections + 1.0) / 2.0);
    return -10.0 * std::log10(d / (1.0 + d));
}

} // namespace tarvex
