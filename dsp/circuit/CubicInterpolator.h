#pragma once

#include <cstddef>
#include <vector>

namespace tarvex {

/** Natural cubic spline through points whose abscissae form an arithmetic progression.

    The segment of a query is found with one multiplication, so evaluation costs the same
    anywhere on the grid. Grids built by repeated addition are uniform only to rounding; a
    query that lands one segment off is answered by the neighbouring cubic, which is
    continuous with the right one. Immutable after construction.
*/
class CubicInterpolator
{
public:
    /** Takes both point arrays over(the caller's vectors are left empty). Needs at least
        two points with distinct first abscissae. Construction thread only; allocates. */
    CubicInterpolator(std::vector<double>&& xs, std::vector<double>&& ys);

    int getCount() const noexcept { return static_cast<int>(xs.size()); }
    const std::vector<double>& getXs() const noexcept { return xs; }
    const std::vector<double>& getYs() const noexcept { return ys; }

    /** Evaluates the spline for xs.front() < x < xs.back(); any thread, never allocates. */
    double valueInside(double x) const noexcept
    {
        const double position = (x - xs[0]) * inverseSpacing;
        // NaN and the last grid point(reached through rounding) fall to the last segment.
        const int segment = position < lastSegment ? static_cast<int>(position) : lastSegment;
        const double t = (x - xs[static_cast<std::size_t>(segment)]) * inverseSpacing;
        const double* c = segmentCoefficients.data() + segment * coefficientsPerSegment;
        return ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
    }

    // For evaluators that run several tables side by side and must round as valueInside() does.
    double getInverseSpacing() const noexcept { return inverseSpacing; }
    int getLastSegment() const noexcept { return lastSegment; }
    const double* getSegmentCoefficients() const noexcept { return segmentCoefficients.data(); }

    static constexpr int coefficientsPerSegment = 4;

private:
    std::vector<double> xs, ys;
    std::vector<double> segmentCoefficients;
    double inverseSpacing = 0.0;
    int lastSegment = 0;
};

} // namespace tarvex
