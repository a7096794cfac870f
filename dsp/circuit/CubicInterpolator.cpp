#include "dsp/circuit/CubicInterpolator.h"

#include <cassert>

namespace tarvex {

CubicInterpolator::CubicInterpolator(std::vector<double>&& xsToUse, std::vector<double>&& ysToUse)
    : xs(std::move(xsToUse)), ys(std::move(ysToUse))
{
    xsToUse.clear();
    ysToUse.clear();
    assert(xs.size() == ys.size() && xs.size() >= 2);

    const int count = getCount();
    inverseSpacing = 1.0 / (xs[1] - xs[0]);
    lastSegment = count - 2;
    segmentCoefficients.assign(static_cast<std::size_t>(count * coefficientsPerSegment), 0.0);

    // Tridiagonal solve for the second derivatives M with M0 = M(n-1) = 0(natural spline);
    // m holds the decomposition first, then the back-substituted M.
    std::vector<double> m(static_cast<std::size_t>(count), 0.0), u(static_cast<std::size_t>(count), 0.0);

    for (int i = 1; i < count - 1; ++i)
    {
        const double sig = (xs[i] - xs[i - 1]) / (xs[i + 1] - xs[i - 1]);
        const double p = sig * m[i - 1] + 2.0;
        m[i] = (sig - 1.0) / p;
        u[i] = (ys[i + 1] - ys[i]) / (xs[i + 1] - xs[i]) - (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]);
        u[i] = (6.0 * u[i] / (xs[i + 1] - xs[i - 1]) - sig * u[i - 1]) / p;
    }

    m[count - 1] = 0.0;
    for (int k = count - 2; k >= 0; --k)
        m[k] = m[k] * m[k + 1] + u[k];

    // S(t) = c0 + c1 t + c2 t^2 + c3 t^3 with t = (x - x_i) / h on each segment.
    for (int i = 0; i < count - 1; ++i)
    {
        const double h2 = (xs[i + 1] - xs[i]) * (xs[i + 1] - xs[i]);
        double* c = segmentCoefficients.data() + i * coefficientsPerSegment;
        c[0] = ys[i];
        c[1] = ys[i + 1] - ys[i] - h2 * m[i] / 3.0 - h2 * m[i + 1] / 6.0;
        c[2] = h2 * m[i] / 2.0;
        c[3] = h2 * (m[i + 1] - m[i]) / 6.0;
    }
}

} // namespace tarvex
