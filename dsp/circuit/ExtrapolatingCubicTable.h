#pragma once

#include "dsp/circuit/CubicInterpolator.h"

namespace tarvex {

/** A look-up table: a natural cubic spline on its grid, continued outside the grid by the
    straight lines through its first two and its last two points(never clipped).

    Immutable after construction; valueAt() is constant time and safe from any thread.
*/
class ExtrapolatingCubicTable
{
public:
    /** Takes both point arrays over. Fewer than two points make a constant table(the one
        ordinate, or 0 without points). Construction thread only; allocates. */
    ExtrapolatingCubicTable(std::vector<double>&& xs, std::vector<double>&& ys);

    /** A table that answers 0 everywhere, to be replaced by a built one. */
    ExtrapolatingCubicTable() : ExtrapolatingCubicTable(std::vector<double>(), std::vector<double>()) {}

    /** Audio thread or any other; never allocates. */
    double valueAt(double x) const noexcept
    {
        if (firstX >= x)
            return lowSlope * x + lowIntercept;

        if (x >= lastX)
            return highSlope * x + highIntercept;

        return interpolator.valueInside(x);
    }

    const CubicInterpolator& getInterpolator() const noexcept { return interpolator; }
    double getLowSlope() const noexcept { return lowSlope; }
    double getHighSlope() const noexcept { return highSlope; }
    double getLowIntercept() const noexcept { return lowIntercept; }
    double getHighIntercept() const noexcept { return highIntercept; }
    double getFirstX() const noexcept { return firstX; }
    double getLastX() const noexcept { return lastX; }

private:
    double lowSlope = 0.0, lowIntercept = 0.0, highSlope = 0.0, highIntercept = 0.0;
    double firstX = 0.0, lastX = 0.0;
    CubicInterpolator interpolator;
};

} // namespace tarvex
